// The slide-show list: the pictures of a folder in byte order, unreadable files dropped, one shared pixel
// buffer, pictures read top row first.
#include "app/slide_show.h"

#include <vector>

#include "core/messages.h"
#include "images/image_file.h"
#include "quilvar_test.h"

namespace {

// Checks the slide-show list against folders of small generated pictures. The fixture points
// slide_folder at a fresh folder and records alert numbers in alerts_seen. The tests then run
// slide_collect_folder, which picks files by name, and slide_prepare_list, which drops those that
// cannot be read and sizes slide_pixels. slide_read_image works in that buffer, so it comes after
// both, and slide_free_list gives up the list and the pixels.
std::vector<int> alerts_seen;

class slide_list_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        img_init();
        folder_init();
        alerts_seen.clear();
        err_observe_format([](int n, std::span<const msg_arg>) { alerts_seen.push_back(n); });
        make_folder(path("show"));
        slide_folder = folder_rec{path("show"), -1, true};
    }
    void TearDown() override {
        err_observe_format(nullptr);
        slide_free_list();
        quilvar_test::TearDown();
    }
    // A picture whose pixel (x, y) is x + 16 y in blue, through our Targa writer (rows bottom first).
    void targa(const std::string& name, int width, int height) {
        image_file* f = img_open_write("tga", path("show/" + name).c_str(), nullptr, width, height, 0, nullptr);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->bottom_up);
        // The writer takes the bottom row first, hence the downward count, while the colour still
        // uses the row counted from the top: pixel (2, 1) gets blue 2 + 16 = 18.
        for (int row = height - 1; row >= 0; --row) {
            std::vector<pixel32> line;
            for (int x = 0; x < width; ++x) line.push_back(pixel32{uint8_t(x + 16 * row), 0, 0, 0});
            img_write_rows(f, line.data(), width);
        }
        ASSERT_TRUE(img_close(f));
    }
};

TEST_F(slide_list_test, lists_the_folders_pictures_in_byte_order_and_drops_unreadable_ones) {
    targa("b.tga", 2, 2);
    targa("a.tga", 3, 1);
    targa("A.tga", 4, 5);
    write_file(path("show/broken.bmp"), "not a picture");
    write_file(path("show/notes.txt"), "");
    make_folder(path("show/sub"));
    targa("sub/c.tga", 1, 1);
    ASSERT_EQ(slide_collect_folder(), 1);
    // Four names pass the first step: A, a, b and broken.bmp, which fails only once it is opened.
    // notes.txt and the subfolder are left out.
    EXPECT_EQ(slide_list.size(), 4u);
    ASSERT_EQ(slide_prepare_list(), 1);
    EXPECT_EQ(slide_list, (std::vector<std::string>{path("show/A.tga"), path("show/a.tga"), path("show/b.tga")}));
    // A.tga is the largest, with 4 x 5 = 20 pixels.
    EXPECT_EQ(slide_pixels.capacity, 20);
    EXPECT_EQ(slide_pixels.max_width, 4);
    EXPECT_EQ(slide_pixels.max_height, 5);
    EXPECT_TRUE(alerts_seen.empty());
}

TEST_F(slide_list_test, a_folder_without_pictures_gives_alert_75) {
    write_file(path("show/notes.txt"), "");
    EXPECT_EQ(slide_collect_folder(), 0);
    EXPECT_EQ(alerts_seen, std::vector<int>{75});
    write_file(path("show/bad.tga"), "x");
    ASSERT_EQ(slide_collect_folder(), 1);
    EXPECT_EQ(slide_prepare_list(), 0) << "nothing readable";
}

TEST_F(slide_list_test, a_picture_is_read_top_row_first_into_the_shared_buffer) {
    targa("a.tga", 3, 2);
    targa("big.tga", 5, 4);
    ASSERT_EQ(slide_collect_folder(), 1);
    ASSERT_EQ(slide_prepare_list(), 1);
    int w = 0, h = 0;
    const pixel32* p = slide_read_image(path("show/a.tga").c_str(), &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(p[y * 3 + x].b, x + 16 * y);
    EXPECT_EQ(slide_read_image(path("show/big.tga").c_str(), &w, &h), p) << "one buffer for every picture";
    EXPECT_EQ(slide_read_image(path("show/missing.tga").c_str(), &w, &h), nullptr);
    // The failed read left the width of big.tga in place.
    EXPECT_EQ(w, 5);
    // A file cut short is not a picture to show.
    const std::string whole = read_file(path("show/big.tga"));
    // Twenty bytes hold the 18-byte Targa header but not the 5 x 4 pixels that should follow it.
    write_file(path("show/big.tga"), whole.substr(0, 20));
    EXPECT_EQ(slide_read_image(path("show/big.tga").c_str(), &w, &h), nullptr);
    EXPECT_EQ(slide_free_list(), 1);
    EXPECT_TRUE(slide_list.empty());
    EXPECT_EQ(slide_pixels.pixels, nullptr);
}

} // namespace
