// The selection's accessors: each setter against no selection, the same value, a new value and a colour
// whose presence flips, read back with the record's flag bits and the pixels asked to be shaded, recast and
// remasked again; the node kind tests and the smoothing angle.
#include <cmath>
#include <functional>

#include "materials/panels.h"
#include "render/ray.h"
#include "tests/ui/glue_fixture.h"

namespace {

// Which of the three sets hold the material's pixels (and only those).
struct asked_sets {
    bool redo, recast, remask;
    bool operator==(const asked_sets&) const = default;
};

// Clears the redo set alone, over view_dirty_words words. A case calls it after a preparing
// setter, so that a redo bit seen later comes from the call under test; the recast and remask sets
// keep what the preparation put there.
void forget_redo() { std::memset(view_redo_mask, 0, sizeof(uint32_t) * static_cast<size_t>(view_dirty_words)); }

// Material 0 over the left columns of the view, its leaf current with the colour panel's code open; the
// leaf holds mid grey with only SHADE_DIFFUSE and a refraction index of 1.
class selection : public glue_test {
protected:
    // The leaf has to be selected before it is filled, because cur_colour points at its record
    // after select_current(). The fields are written directly rather than through the setters, so
    // the starting state itself asks for no pixels.
    void SetUp() override {
        glue_test::SetUp();
        make_two_seen_materials();
        select_current();
        cur_panel = panel_material;
        shading& s = *cur_colour;
        s = shading{};
        s.diffuse = {100, 100, 100};
        s.flags = SHADE_DIFFUSE;
        // The index and its inverse are one value in two fields and must change together; refr()
        // checks both.
        s.refr_index = s.refr_inverse = 1;
        material_table[0].flags = 0;
    }
    // These globals outlive a test, and a suspended refresh left at 1 would keep the next test's
    // setters from marking pixels.
    void TearDown() override {
        cur_panel = panel_none;
        ui_refresh_suspended = 0;
        glue_test::TearDown();
    }
    // To be called again whenever the tree of material 0 changes, since the current node and
    // cur_colour still point into the old arrangement until then.
    static void select_current() {
        sel_set_material(0);
        sel_derive_node_pointers();
    }
    // The same material with an image map over its leaf, the map current.
    static tree_map* use_map() {
        // The map takes the old tree as its child before it becomes the root, so the leaf stays
        // reachable. Afterwards cur_colour is the map's own shade and no longer the leaf record
        // that SetUp() filled.
        auto* m = static_cast<tree_map*>(tree_new_node('m'));
        m->child = material_table[0].tree;
        material_table[0].tree = m;
        select_current();
        return m;
    }

    // An empty set counts as not asked. A set with bits must equal the mask of material 0 exactly;
    // a stray or missing pixel fails the test here, even though the function still returns true
    // for that set.
    static asked_sets asked() {
        const uint32_t* own = material_masks[0];
        auto holds = [own](const uint32_t* set) {
            if (count_bits(set) == 0) return false;
            EXPECT_TRUE(same_bits(set, own)) << "a set holds other pixels than the material's";
            return true;
        };
        return {holds(view_redo_mask), holds(view_recast_mask), holds(view_remask_mask)};
    }
};

// The order is redo, recast, remask. In these expectations a recast or a remask comes with a redo,
// since pixels whose rays or mask change must be shaded again too.
constexpr asked_sets none{false, false, false};
constexpr asked_sets redo{true, false, false};
constexpr asked_sets remask{true, false, true};
constexpr asked_sets recast{true, true, false};
constexpr asked_sets all{true, true, true};

// One call of a setter and what it must leave behind. The record's flags and the material's flags
// are separate columns because they part ways: a colour that turns black loses its record bit
// while the material keeps its own.
struct shading_case {
    const char* name;
    std::function<void(shading&)> before; // on the record, after the fixture's
    std::function<int()> set;
    int result;
    int32_t flags;          // the record's flags after
    uint32_t material_bits; // the material's flags after
    asked_sets requests;
    // May be null where flags and requests say enough. It may also call the getters, which read
    // the same current record.
    std::function<bool(const shading&)> stored;
};

// Compares exactly, which works because the expected inverse is the same division, 1 / n, that the
// stored one has to come from.
bool refr(const shading& s, double n) { return s.refr_index == n && s.refr_inverse == 1 / n; }
bool rgb(const rgb_triple& c, int r, int g, int b) { return c.red == r && c.green == g && c.blue == b; }
const rgb_triple black{0, 0, 0};
const rgb_triple red{200, 0, 0};
// Not all zero, yet it counts as black: a colour is present from a channel of 2 upwards. {1, 1, 1}
// clears SHADE_DIFFUSE while {2, 0, 0} sets it, and the channels are stored as given in both
// cases.
const rgb_triple nearly_black{1, 0, 1};
const rgb_triple white{255, 255, 255};

// Transmission and reflection ask for a remask when their presence flips, in either direction for
// transmission; a change that leaves presence as it was asks for a redo alone. A changed
// refraction index asks for all three sets. An index of 0, NaN or 2 is taken as 1, so 0 on a
// record holding 1 is no change and returns 0.
const shading_case shading_cases[] = {
    {"diffuse_ones_are_black", nullptr, [] { static rgb_triple c{1, 1, 1}; return sel_set_diffuse(&c); }, 1, 0, 0,
     redo, [](const shading& s) { return rgb(s.diffuse, 1, 1, 1); }},
    {"diffuse_of_two_is_present", [](shading& s) { s.diffuse = black; s.flags = 0; },
     [] { static rgb_triple c{2, 0, 0}; return sel_set_diffuse(&c); }, 1, SHADE_DIFFUSE, 0, redo,
     [](const shading& s) { return rgb(s.diffuse, 2, 0, 0); }},
    {"diffuse_the_same", nullptr, [] { static rgb_triple c{100, 100, 100}; return sel_set_diffuse(&c); }, 0,
     SHADE_DIFFUSE, 0, none, nullptr},
    {"diffuse_null", nullptr, [] { return sel_set_diffuse(nullptr); }, 0, SHADE_DIFFUSE, 0, none, nullptr},
    {"transmission_turning_present_remasks", nullptr, [] { return sel_set_transmission(&red); }, 1,
     SHADE_DIFFUSE | SHADE_TRANSMIT, MAT_TRANSPARENT, remask,
     [](const shading& s) { return rgb(s.transmission, 200, 0, 0); }},
    {"transmission_already_present_sets_the_material_bit_only",
     [](shading& s) { s.transmission = white; s.flags |= SHADE_TRANSMIT; },
     [] { return sel_set_transmission(&red); }, 1, SHADE_DIFFUSE | SHADE_TRANSMIT, MAT_TRANSPARENT, redo, nullptr},
    {"transmission_turning_black_remasks_and_keeps_the_material_bit",
     [](shading& s) {
         // Colour and flag are set together, so the setter sees a present colour and {1, 0, 1}
         // really flips it.
         s.transmission = white;
         s.flags |= SHADE_TRANSMIT;
         // Set beforehand to show that the setter leaves it: the record ends with SHADE_DIFFUSE
         // only, the material still with MAT_TRANSPARENT.
         material_table[0].flags = MAT_TRANSPARENT;
     },
     [] { return sel_set_transmission(&nearly_black); }, 1, SHADE_DIFFUSE, MAT_TRANSPARENT, remask, nullptr},
    {"reflection_turning_present_remasks", nullptr, [] { return sel_set_reflection(&red); }, 1,
     SHADE_DIFFUSE | SHADE_REFLECT, MAT_REFLECTIVE, remask, nullptr},
    {"reflection_black_to_black_asks_nothing_more", nullptr, [] { return sel_set_reflection(&nearly_black); }, 1,
     SHADE_DIFFUSE, 0, redo, nullptr},
    {"specular_present", nullptr, [] { return sel_set_specular(&red); }, 1, SHADE_DIFFUSE | SHADE_SPECULAR, 0,
     redo, [](const shading& s) { return rgb(*sel_get_specular(), 200, 0, 0) && &s.specular == sel_get_specular(); }},
    {"glow_turning_black", [](shading& s) { s.glow = white; s.flags |= SHADE_GLOW; },
     [] { return sel_set_glow(&black); }, 1, SHADE_DIFFUSE, 0, redo,
     [](const shading& s) { return rgb(s.glow, 0, 0, 0); }},
    {"refraction_0_on_1_is_no_change", nullptr, [] { return sel_set_refraction(0); }, 0, SHADE_DIFFUSE, 0, none,
     [](const shading& s) { return refr(s, 1); }},
    {"refraction_not_a_number_on_1_is_no_change", nullptr, [] { return sel_set_refraction(std::nan("")); }, 0,
     SHADE_DIFFUSE, 0, none, [](const shading& s) { return refr(s, 1); }},
    {"refraction_1_5", nullptr, [] { return sel_set_refraction(1.5); }, 1, SHADE_DIFFUSE | SHADE_REFRACT, 0, all,
     [](const shading& s) { return refr(s, 1.5) && sel_get_refraction() == 1.5; }},
    {"refraction_2_is_stored_as_1",
     [](shading& s) {
         // Starts from a refracting record, because 2.0 is stored as 1 and would be no change on
         // the fixture's index of 1. The return to 1 also drops SHADE_REFRACT.
         s.refr_index = 1.5;
         s.refr_inverse = 1 / 1.5;
         s.flags |= SHADE_REFRACT;
     },
     [] { return sel_set_refraction(2.0); }, 1, SHADE_DIFFUSE, 0, all, [](const shading& s) { return refr(s, 1); }},
    {"shininess", nullptr, [] { return sel_set_shininess(12); }, 1, SHADE_DIFFUSE, 0, redo,
     [](const shading&) { return sel_get_shininess() == 12; }},
    {"glow_exponent_the_same", [](shading& s) { s.glow_exponent = 3; }, [] { return sel_set_glow_exponent(3); }, 0,
     SHADE_DIFFUSE, 0, none, [](const shading&) { return sel_get_glow_exponent() == 3; }},
};

// Found by GoogleTest through the argument's type; a failing case is then shown by its name
// instead of as raw bytes.
void PrintTo(const shading_case& c, std::ostream* os) { *os << c.name; }

class shading_setters : public selection, public ::testing::WithParamInterface<shading_case> {};

// The preparation writes to the record without a setter, so what asked() finds stems from the one
// call in c.set(). Both flag words are compared whole, which also catches a bit that should not
// have changed.
TEST_P(shading_setters, store_flag_and_ask) {
    const shading_case& c = GetParam();
    if (c.before) c.before(*cur_colour);
    EXPECT_EQ(c.set(), c.result);
    EXPECT_EQ(cur_colour->flags, c.flags);
    EXPECT_EQ(material_table[0].flags, c.material_bits);
    EXPECT_EQ(asked(), c.requests);
    if (c.stored) {
        EXPECT_TRUE(c.stored(*cur_colour));
    }
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(cases, shading_setters, ::testing::ValuesIn(shading_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nodes of kind 'c' and 't' have no shading record. Setters must then report no change instead of
// writing through a null pointer, and getters give null or 0.
TEST_F(selection, without_a_shading_record_setters_give_0_and_getters_nothing) {
    for (char kind : {'c', 't'}) {
        SCOPED_TRACE(kind);
        tree_node* n = tree_new_node(kind);
        cur_node = n;
        // Assigning cur_node is not enough: the derived pointers would still lead to the leaf of
        // the previous selection.
        sel_derive_node_pointers();
        EXPECT_EQ(sel_shading(), nullptr);
        EXPECT_EQ(sel_set_diffuse(&red), 0);
        EXPECT_EQ(sel_set_refraction(1.5), 0);
        EXPECT_EQ(sel_set_shininess(4), 0);
        EXPECT_EQ(sel_get_transmission(), nullptr);
        EXPECT_EQ(sel_get_glow_exponent(), 0.0);
        EXPECT_EQ(sel_map_set_key_colours(&red, &red), 0);
        EXPECT_EQ(sel_map_normal(), nullptr);
        tree_free(n);
    }
    EXPECT_EQ(asked(), none);
}

// The result is still 1, so a caller learns that the value differs; what the suspension holds back
// is the redo request and view_dirty.
TEST_F(selection, while_the_panel_fills_its_controls_a_change_is_stored_but_marks_nothing) {
    ui_refresh_suspended = 1;
    EXPECT_EQ(sel_set_diffuse(&red), 1);
    EXPECT_TRUE(rgb(cur_colour->diffuse, 200, 0, 0));
    EXPECT_FALSE(asked().redo);
    EXPECT_EQ(view_dirty, 0);
}

TEST_F(selection, the_kind_tests_read_the_root_and_the_current_node) {
    EXPECT_EQ(sel_root_kind_is('e'), 1);
    EXPECT_EQ(sel_node_kind_is('e'), 1);
    tree_map* m = use_map();
    EXPECT_EQ(sel_root_kind_is('m'), 1);
    // Moves the current node below the root by hand, so that the two tests have to disagree: the
    // node is 'e' while the root stays 'm'.
    cur_node = m->child;
    EXPECT_EQ(sel_node_kind_is('e'), 1);
    EXPECT_EQ(sel_root_kind_is('e'), 0);
    // An index one past the last material stands for no selection, and both tests must answer 0
    // then.
    sel_set_material(material_table_size);
    EXPECT_EQ(sel_root_kind_is('m'), 0);
    EXPECT_EQ(sel_node_kind_is('m'), 0);
}

// ---- Map accessors

struct map_case {
    const char* name;
    // Decides what a change asks for. A flat map needs a redo alone, while a bumped one also needs
    // a recast. The old bump counts as well: going from 0.5 to 0 still recasts.
    double bump;
    std::function<int()> set; // gives the setter's result, 1 for those that give nothing
    int result;
    asked_sets requests;
    std::function<bool(const tree_map&)> stored;
};

// The setters take pointers so that null can mean "leave this one". These constants give them
// something to point at.
const double two = 2, three = 3;
const int32_t ninety = 90;
const vec3 point{1, 2, 3};

// With the 1 by 3 size that the test sets, a u of 2 is a change, while a v of 3 is none and
// returns 0. In offset_v_only the 0.5 expected for u is what a new map node already holds.
const map_case map_cases[] = {
    {"size_flat", 0, [] { return sel_map_set_size(&two, &three); }, 1, redo,
     [](const tree_map& m) { return m.size_u == 2 && m.size_v == 3; }},
    {"size_bumped_recasts", 0.5, [] { return sel_map_set_size(&two, nullptr); }, 1, recast,
     [](const tree_map& m) { return m.size_u == 2 && m.size_v == 3; }},
    {"size_the_same", 0.5, [] { return sel_map_set_size(nullptr, &three); }, 0,
     none, nullptr},
    {"offset_v_only", 0.5, [] { return sel_map_set_offset(nullptr, &three); }, 1, recast,
     [](const tree_map& m) { return m.offset_u == 0.5 && m.offset_v == 3; }},
    {"gap", 0, [] { return sel_map_set_gap(&two, &two); }, 1, redo,
     [](const tree_map& m) { return m.gap_u == 2 && m.gap_v == 2; }},
    {"position", 0.5, [] { return sel_map_set_position(&point); }, 1, recast,
     [](const tree_map& m) { return m.origin.x == 1 && m.origin.z == 3 && sel_map_get_position() == &m.origin; }},
    {"position_null", 0.5, [] { return sel_map_set_position(nullptr); }, 0, none, nullptr},
    {"angle_turns_the_axes", 0, [] { return sel_map_set_angle(&ninety); }, 1, redo,
     [](const tree_map& m) {
         // A turn of 90 brings rot_u from x onto z, but u_axis must stay at x: the turned axes are
         // kept apart from the unturned ones, so a later angle starts from the original frame.
         return sel_map_get_angle() == 90 && std::abs(m.rot_u.z - 1) < 1e-6 && m.u_axis.x == 1;
     }},
    {"angle_null", 0, [] { return sel_map_set_angle(nullptr); }, 0, none, nullptr},
    {"kind_bumped", 0.5, [] { return sel_map_set_kind(2); }, 1, recast,
     [](const tree_map& m) { return sel_map_get_kind() == 2 && m.projection == 2; }},
    {"bump_to_zero_still_recasts", 0.5, [] { return sel_map_set_bump(0); }, 1, recast,
     [](const tree_map&) { return sel_map_get_bump() == 0; }},
    {"inactive_key_colour_changes_but_marks_nothing", 0.5, [] { return sel_map_set_key_colours(&red, nullptr); }, 1,
     none, [](const tree_map& m) { return rgb(m.key1, 200, 0, 0); }},
    {"active_key_colour_marks", 0.5,
     [] {
         // A key colour matters to the pixels only while its flag is set. Setting the flag marks
         // pixels too, hence the clearing before the colour is changed.
         sel_map_set_flag(MAP_KEY2);
         forget_redo();
         return sel_map_set_key_colours(nullptr, &red);
     },
     1, recast, [](const tree_map& m) { return rgb(m.key2, 200, 0, 0); }},
    {"base_size_stores_without_comparing_or_marking", 0.5,
     [] {
         sel_map_set_base_size(1, 1); // what it holds already
         sel_map_set_base_size(4, 5);
         return 1;
     },
     1, none,
     [](const tree_map&) {
         // Zeros differ from the expected 4 and 5, so a getter that writes nothing fails the case.
         double u = 0, v = 0;
         sel_map_get_base_size(&u, &v);
         return u == 4 && v == 5;
     }},
    {"flags_set_when_none_is_and_cleared_when_any_is", 0,
     [] {
         sel_map_set_flag(MAP_KEY1 | MAP_KEY2);
         sel_map_set_flag(MAP_KEY1); // already set: nothing
         forget_redo();
         sel_map_clear_flag(MAP_KEY_RANGE); // none set: nothing
         // Gives 1 although MAP_KEY_RANGE is clear: one set bit of the mask is enough.
         return sel_map_has_flag(MAP_KEY2 | MAP_KEY_RANGE);
     },
     1, none, [](const tree_map& m) { return (m.map_flags & (MAP_KEY1 | MAP_KEY2)) == (MAP_KEY1 | MAP_KEY2); }},
};

void PrintTo(const map_case& c, std::ostream* os) { *os << c.name; }

class map_setters : public selection, public ::testing::WithParamInterface<map_case> {};

// The map is selected first and its fields are then written directly, so these writes ask for
// nothing. The axes form a right-angled frame around y, which the angle case relies on.
TEST_P(map_setters, store_and_ask) {
    const map_case& c = GetParam();
    tree_map* m = use_map();
    m->bump = c.bump;
    m->size_u = 1;
    m->size_v = 3;
    m->ref_size_u = m->ref_size_v = 1;
    m->normal = {0, 1, 0};
    m->u_axis = {1, 0, 0};
    m->v_axis = {0, 0, 1};
    EXPECT_EQ(c.set(), c.result);
    EXPECT_EQ(asked(), c.requests);
    if (c.stored) {
        EXPECT_TRUE(c.stored(*m));
    }
}

INSTANTIATE_TEST_SUITE_P(cases, map_setters, ::testing::ValuesIn(map_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The -1 shows that a getter without a map leaves its output untouched. With a map, either output
// pointer may be null and the other is still filled.
TEST_F(selection, map_getters_copy_into_what_is_given_and_do_nothing_without_a_map) {
    double u = -1, v = -1;
    sel_map_get_size(&u, &v);
    EXPECT_EQ(u, -1);
    EXPECT_EQ(sel_map_set_size(&two, &two), 0);
    tree_map* m = use_map();
    m->gap_u = 7;
    m->gap_v = 8;
    m->u_axis = {1, 0, 0};
    sel_map_get_gap(nullptr, &v);
    EXPECT_EQ(v, 8);
    sel_map_get_gap(&u, nullptr);
    EXPECT_EQ(u, 7);
    vec3 axis{};
    sel_map_get_axes(&axis, nullptr);
    EXPECT_EQ(axis.x, 1);
    EXPECT_EQ(sel_map_normal(), &m->normal);
    EXPECT_EQ(cur_colour, &m->shade);
}

// ---- The smoothing angle

struct smoothing_case {
    double angle;
    double threshold;
    bool smooth; // the faces' flag with apply
};

class smoothing : public selection, public ::testing::WithParamInterface<smoothing_case> {};

// The stored threshold starts at 0.5, which differs from each expected one, so each case is a real
// change. The cache is filled with 3 because -1 marks an empty entry.
TEST_P(smoothing, the_angle_becomes_a_threshold_that_recasts_and_empties_the_normal_cache) {
    const smoothing_case c = GetParam();
    material_table[0].smooth_threshold = 0.5;
    rt_normal_cache.face.fill(3);
    sel_set_smoothing_angle(c.angle, 1);
    EXPECT_EQ(material_table[0].smooth_threshold, c.threshold);
    EXPECT_EQ(asked(), recast);
    EXPECT_EQ(rt_normal_cache.face[0], -1);
    const scene_face& f = *vm_elem<scene_face>(scene_face_array, 0);
    EXPECT_EQ((f.flags & FACE_SMOOTH) != 0, c.smooth);
}

// The threshold is the cosine of the angle, with both ends adjusted. cos(1.6) is about -0.03 and
// becomes 0; cos(0.00005) is just below 1 and becomes exactly 1, which also turns smoothing of the
// faces off; cos(1.0), about 0.54, is kept.
INSTANTIATE_TEST_SUITE_P(cases, smoothing,
                         ::testing::Values(smoothing_case{1.6, 0.0, true}, smoothing_case{0.00005, 1.0, false},
                                           smoothing_case{1.0, std::cos(1.0), true}));

// The threshold is compared as stored, so the cosine of 0.3 computed again equals it and neither
// pixels nor cache are touched. With apply at 0 a new angle still changes the threshold but leaves
// FACE_SMOOTH alone.
TEST_F(selection, the_stored_threshold_again_changes_nothing_and_without_apply_the_faces_stay) {
    material_table[0].smooth_threshold = std::cos(0.3);
    rt_normal_cache.face.fill(3);
    sel_set_smoothing_angle(0.3, 1);
    EXPECT_EQ(asked(), none);
    EXPECT_EQ(rt_normal_cache.face[0], 3);
    scene_face& f = *vm_elem<scene_face>(scene_face_array, 0);
    f.flags = 0;
    sel_set_smoothing_angle(0.2, 0);
    EXPECT_EQ(material_table[0].smooth_threshold, std::cos(0.2));
    EXPECT_EQ(f.flags & FACE_SMOOTH, 0);
    sel_set_material(material_table_size);
    sel_set_smoothing_angle(0.1, 1); // no material: nothing
}

} // namespace
