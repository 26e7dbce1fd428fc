/*
 * Checks the run-length coder for pixels: the exact packets it makes, how far decoded colours may
 * stray, the size bound, and decoding of damaged data. The coding tests go through small helpers
 * that copy results into vectors and reduce coded bytes to their packet heads, so that a case can
 * name the packets it expects. Two parameterised suites hold tables, one for coding and one for
 * broken input, and the other tests sweep over many values. The packer returns its shared buffer,
 * so its result has to be copied or read before that buffer is filled again.
 */
#include "images/run_length.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory.h"
#include "image_support.h"

namespace {

pixel32 grey(uint8_t v) { return pixel32{v, v, v, 0}; }
// pixel32 lists its members as blue, green, red, alpha, so the arguments are turned round here;
// coded data has red first.
pixel32 rgb(uint8_t r, uint8_t g, uint8_t b) { return pixel32{b, g, r, 0}; }

// Copies the bytes out at once, so that a test can keep a result although the packer reuses its
// buffer. That buffer is not the caller's to free.
std::vector<uint8_t> pack(const std::vector<pixel32>& pixels, int tolerance) {
    int size = -1;
    const uint8_t* data = catalog_rle_pack(pixels.data(), int(pixels.size()), &size, tolerance);
    return std::vector<uint8_t>(data, data + size);
}

std::vector<pixel32> unpack(const std::vector<uint8_t>& data, int count) {
    // The last argument 1 asks for a new block, which has to go back through mem_free.
    pixel32* p = catalog_rle_unpack(data.data(), data.size(), count, 1);
    std::vector<pixel32> out(p, p + count);
    mem_free(p);
    return out;
}

// The packet heads of coded data: 128 + L for runs, L for literals.
std::vector<int> heads(const std::vector<uint8_t>& data) {
    std::vector<int> h;
    for (size_t i = 0; i < data.size();) {
        h.push_back(data[i]);
        // A run is a head and one colour, 4 bytes at any length, and a literal of L is a head and
        // L colours. So 2, 1, 2, 3, 40, 50, 60 yields the one head 2.
        i += data[i] > 128 ? 4 : 1 + 3 * size_t(data[i]);
    }
    return h;
}

struct coding_case {
    const char* name;
    std::vector<pixel32> pixels;
    int tolerance;
    std::vector<int> heads;
    size_t bytes;
};

std::vector<pixel32> repeated(pixel32 p, int n) { return std::vector<pixel32>(size_t(n), p); }

// Neighbours differ by 50, so at a small tolerance no two of them can join and the packer is left
// with literals.
std::vector<pixel32> fifty_apart(int n) {
    std::vector<pixel32> v;
    for (int i = 0; i < n; ++i) v.push_back(grey(uint8_t(i % 2 ? 150 : 100)));
    return v;
}

class coding : public ::testing::TestWithParam<coding_case> {};

TEST_P(coding, gives_the_packets_of_the_rule) {
    const coding_case& c = GetParam();
    const std::vector<uint8_t> data = pack(c.pixels, c.tolerance);
    EXPECT_EQ(data.size(), c.bytes);
    EXPECT_EQ(heads(data), c.heads);
}

// A packet holds at most 127 pixels, so 300 split into 127 + 127 + 46. Greys 10 and 13 differ by
// 3, which is below 5 but not below 3: the same pair is a run in one case and a literal in the
// next.
INSTANTIATE_TEST_SUITE_P(
    cases, coding,
    ::testing::Values(coding_case{"ten_equal_pixels", repeated(rgb(1, 2, 3), 10), 5, {138}, 4},
                      coding_case{"close_pair_at_5", {grey(10), grey(13)}, 5, {130}, 4},
                      coding_case{"close_pair_at_3", {grey(10), grey(13)}, 3, {2}, 7},
                      coding_case{"one_pixel", {rgb(9, 8, 7)}, 5, {1}, 4},
                      coding_case{"three_hundred_fifty_apart", fifty_apart(300), 5, {127, 127, 46}, 3 + 3 * 300},
                      coding_case{"two_then_a_run", {grey(0), grey(100), grey(200), grey(200), grey(200)}, 5,
                                  {2, 131}, 7 + 4},
                      coding_case{"no_pixels", {}, 5, {}, 0},
                      coding_case{"a_run_of_more_than_a_packet", repeated(grey(7), 300), 1, {255, 255, 174}, 12},
                      coding_case{"tolerance_0_makes_only_literals", repeated(grey(7), 3), 0, {3}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// The mean of 10 and 13 is 11.5 and is stored as 11. In the last check 18 is 4 away from its
// neighbour 14 but 8 from the first pixel, so it cannot join.
TEST(coding_bytes, run_takes_the_mean_and_literals_keep_each_colour) {
    EXPECT_EQ(pack({grey(10), grey(13)}, 5), (std::vector<uint8_t>{130, 11, 11, 11}));
    EXPECT_EQ(pack({rgb(1, 2, 3), rgb(40, 50, 60)}, 3), (std::vector<uint8_t>{2, 1, 2, 3, 40, 50, 60}));
    // The run is measured against its first pixel, not its mean: 10, 14, 18 at 5 is a run of 2 and a
    // literal.
    EXPECT_EQ(heads(pack({grey(10), grey(14), grey(18)}, 5)), (std::vector<int>{130, 1}));
}

// Two pixels make a run exactly when each of red, green and blue differs by less than the tolerance; alpha
// takes no part.
TEST(coding_bytes, closeness_is_a_distance_below_the_tolerance_on_each_channel) {
    // From 128 the largest difference is 128, at v = 0, since 255 is 127 away. So t = 128 still
    // splits that one value on a colour channel, and from 129 on every pair is a run.
    const pixel32 a{128, 128, 128, 128};
    for (int t : {-1, 0, 1, 2, 8, 128, 129, 255, 256, 300})
        for (int channel = 0; channel < 4; ++channel)
            for (int v = 0; v < 256; ++v) {
                pixel32 b = a;
                (channel == 0 ? b.b : channel == 1 ? b.g : channel == 2 ? b.r : b.a) = uint8_t(v);
                const bool run = t > 0 && (channel == 3 || std::abs(v - 128) < t);
                ASSERT_EQ(pack({a, b}, t)[0], run ? 130 : 2) << "t " << t << " v " << v << " channel " << channel;
            }
}

// The literal fills up to 127 with the first of the four equal pixels and leaves a run of 3. In
// two_then_a_run above the literal has room left, yet stops before the run.
TEST(coding_bytes, a_literal_of_126_takes_the_first_pixel_of_a_run) {
    std::vector<pixel32> v = fifty_apart(126);
    for (int i = 0; i < 4; ++i) v.push_back(grey(3));
    EXPECT_EQ(heads(pack(v, 5)), (std::vector<int>{127, 131}));
}

// Generated pictures: exact at tolerance 1, within less than 2t at t, never past the bound.
TEST(coding_pictures, decode_within_the_tolerance_and_stay_within_the_bound) {
    for (int tolerance : {1, 2, 5, 8, 30}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            const picture p = test_picture(61, 37, false, seed);
            const std::vector<uint8_t> data = pack(p.pixels, tolerance);
            ASSERT_LE(int64_t(data.size()), catalog_rle_bound(int(p.pixels.size())));
            const std::vector<pixel32> back = unpack(data, int(p.pixels.size()));
            for (size_t i = 0; i < back.size(); ++i) {
                const pixel32 a = p.pixels[i], b = back[i];
                ASSERT_EQ(b.a, 0);
                if (tolerance == 1) {
                    ASSERT_EQ(rgb(a.r, a.g, a.b), b) << i;
                } else {
                    ASSERT_LT(std::abs(a.r - b.r), 2 * tolerance) << i;
                    ASSERT_LT(std::abs(a.g - b.g), 2 * tolerance) << i;
                    ASSERT_LT(std::abs(a.b - b.b), 2 * tolerance) << i;
                }
            }
        }
    }
}

TEST(coding_pictures, the_worst_case_stays_within_the_bound) {
    // Alternating literals of one and pairs (the dearest packets) and a lone last pixel.
    for (int n : {1, 2, 3, 4, 5, 6, 127, 128, 255, 1000, 1001}) {
        std::vector<pixel32> v;
        for (int i = 0; i < n; ++i) v.push_back(grey(uint8_t(i % 3 == 2 ? 200 : i % 3 * 90)));
        EXPECT_LE(int64_t(pack(v, 5).size()), catalog_rle_bound(n)) << n;
        // With literals alone the cost beyond the colours is one head for every 127 pixels begun:
        // 128 pixels take 2 + 384 = 386 bytes.
        v = fifty_apart(n);
        EXPECT_LE(int64_t(pack(v, 5).size()), catalog_rle_bound(n)) << n;
    }
}

TEST(coding_pictures, pack_into_a_caller_buffer_equals_the_shared_one_and_checks_its_size) {
    const picture p = test_picture(40, 20, false);
    const int n = int(p.pixels.size());
    std::vector<uint8_t> buffer(size_t(catalog_rle_bound(n)));
    const int size = catalog_rle_pack_into(p.pixels.data(), n, buffer, 8);
    buffer.resize(size_t(size));
    EXPECT_EQ(buffer, pack(p.pixels, 8));
    // One byte below the bound is refused with -1, so a caller has to size its buffer by the bound
    // and not by the packed size it hopes for.
    std::vector<uint8_t> small(size_t(catalog_rle_bound(n) - 1));
    EXPECT_EQ(catalog_rle_pack_into(p.pixels.data(), n, small, 8), -1);
}

TEST(coding_pictures, unpacking_the_shared_buffer_into_itself_reads_whole_data) {
    const picture p = test_picture(80, 80, false);
    int size = 0;
    const uint8_t* data = catalog_rle_pack(p.pixels.data(), 6400, &size, 1);
    // With 0 as the last argument the pixels go to the shared buffer, which also holds the coded
    // input. Tolerance 1 makes the coding exact, so input overwritten too early would show as a
    // wrong colour.
    const pixel32* back = catalog_rle_unpack(data, size_t(size), 6400, 0);
    for (int i = 0; i < 6400; ++i) ASSERT_EQ(back[i], rgb(p.pixels[i].r, p.pixels[i].g, p.pixels[i].b)) << i;
    EXPECT_GE(catalog_rle_shared_capacity(), size_t(catalog_rle_bound(6400)));
}

// Damaged data: what cannot be decoded is 0, and nothing is read past the data's end.
struct damaged_case {
    const char* name;
    std::vector<uint8_t> data;
    int count;
    // Needs exactly count entries, as whole vectors are compared.
    std::vector<pixel32> pixels;
};

class damaged : public ::testing::TestWithParam<damaged_case> {};

// Empty data still gets a block of one byte, because malloc(0) may return null, and null has a
// test of its own.
TEST_P(damaged, decodes_what_there_is_and_zeroes_the_rest) {
    const damaged_case& c = GetParam();
    // Exactly the data's bytes on the heap, so that the sanitizer sees a read past them.
    auto* bytes = static_cast<uint8_t*>(std::malloc(c.data.size() + (c.data.empty() ? 1 : 0)));
    std::copy(c.data.begin(), c.data.end(), bytes);
    // The shared buffer can hold pixels of an earlier case, so the expected zeros have to be
    // written by the decoder. Only the new block is freed.
    for (int new_block : {0, 1}) {
        pixel32* p = catalog_rle_unpack(bytes, c.data.size(), c.count, new_block);
        EXPECT_EQ(std::vector<pixel32>(p, p + c.count), c.pixels);
        if (new_block) mem_free(p);
    }
    std::free(bytes);
}

const pixel32 z{0, 0, 0, 0};
const pixel32 w = rgb(255, 255, 255);

// A head of 0 or 128 stands for no pixels and ends the decoding, so the white run behind it is not
// reached. A literal cut short keeps its whole pixels, here one of three, and the torn one becomes
// 0 instead of partly white.
INSTANTIATE_TEST_SUITE_P(
    cases, damaged,
    ::testing::Values(damaged_case{"empty_data", {}, 3, {z, z, z}},
                      damaged_case{"run_without_its_colour", {133, 255, 255}, 2, {z, z}},
                      damaged_case{"literal_cut_inside_a_pixel", {3, 255, 255, 255, 255}, 3, {w, z, z}},
                      damaged_case{"run_past_the_count", {255, 255, 255, 255, 3, 1, 1, 1}, 4, {w, w, w, w}},
                      damaged_case{"literal_past_the_count", {3, 255, 255, 255, 255, 255, 255, 0, 0, 0}, 2, {w, w}},
                      damaged_case{"count_0_literal", {0, 130, 255, 255, 255}, 2, {z, z}},
                      damaged_case{"count_0_run", {128, 1, 2, 3, 130, 255, 255, 255}, 2, {z, z}},
                      damaged_case{"a_count_smaller_than_the_data", {138, 255, 255, 255}, 3, {w, w, w}},
                      damaged_case{"nothing_asked", {138, 255, 255, 255}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Null counts as no data even when a size of 10 comes with it. A negative count returns null.
TEST(damaged_data, null_data_and_a_negative_count) {
    pixel32* p = catalog_rle_unpack(nullptr, 10, 2, 0);
    EXPECT_EQ(p[0], z);
    EXPECT_EQ(p[1], z);
    EXPECT_EQ(catalog_rle_unpack(nullptr, 0, -1, 0), nullptr);
}

} // namespace
