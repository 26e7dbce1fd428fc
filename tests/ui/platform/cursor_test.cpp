// The cursor table, the program's cursor pictures and the busy cursor.
#include <cstring>

#include "message_path_fixture.h"

// Compares the global cursor state (cursor_table, win_cursor_index, busy_cursor) with the cursor
// id that the test backend holds. Index and shown id can differ on purpose: the table turns an
// index into an id, while a busy spell replaces the shown id and leaves the remembered index
// alone. Pointer moves take effect only when test_pump_all runs, so the checks on them come after
// the pump.
class cursor_test : public message_path_test {};

TEST_F(cursor_test, the_table_holds_the_system_cursors_and_the_program_pictures_by_index) {
    const std::array<int, cursor_count> expected = {
        cursor_id_arrow,      cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_busy_arrow,
        cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_text_beam,
        101, 102, 105, 106, 103, 104, cursor_id_no_entry, 107, cursor_id_size_all, 112, 112, 108, 109, 110, 111, 101, 113};
    EXPECT_EQ(cursor_table, expected);
    for (int i = 0; i < cursor_count; ++i) {
        SCOPED_TRACE(i);
        // Indices 0 to 9, 16 and 18 hold system ids; the rest are picture numbers from 101 to 113,
        // so index 10, with 101, is the first that is not a system cursor.
        const bool system = i < 10 || i == 16 || i == 18;
        EXPECT_EQ(cursor_id_is_system(cursor_table[static_cast<size_t>(i)]), system);
    }
}

TEST_F(cursor_test, every_program_cursor_is_a_whole_picture_with_its_hot_spot_inside) {
    for (int number = 101; number <= 113; ++number) {
        SCOPED_TRACE(number);
        const cursor_picture* p = cursor_picture_of(number);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->number, number);
        int ink = 0;
        for (const char* row : p->rows) {
            ASSERT_EQ(std::strlen(row), 16u);
            for (const char* c = row; *c; ++c) {
                EXPECT_TRUE(*c == '#' || *c == '.' || *c == ' ') << row;
                // Blanks are not counted, so a picture of spaces alone fails the check below.
                ink += *c != ' ';
            }
        }
        EXPECT_GT(ink, 0);
        EXPECT_GE(p->hot_x, 0);
        EXPECT_LT(p->hot_x, 16);
        EXPECT_GE(p->hot_y, 0);
        EXPECT_LT(p->hot_y, 16);
    }
    EXPECT_EQ(cursor_picture_of(100), nullptr);
    EXPECT_EQ(cursor_picture_of(cursor_id_arrow), nullptr);
}

TEST_F(cursor_test, the_busy_cursor_holds_until_it_ends_and_then_the_arrow_shows) {
    window_rec* w = noted(20, 60, 40, 30);
    settle();
    EXPECT_EQ(backend().cursor, cursor_id_arrow);  // win_init showed it
    EXPECT_EQ(cursor_set(12), 1);
    EXPECT_EQ(backend().cursor, 105);
    cursor_busy(1);
    EXPECT_EQ(busy_cursor, 1);
    EXPECT_EQ(backend().cursor, cursor_id_busy_arrow);
    // A set during the busy spell is dropped, not put off: the index stays 12, which is why
    // setting 12 further down counts as already current.
    cursor_set(16);
    EXPECT_EQ(win_cursor_index, 12);
    EXPECT_EQ(backend().cursor, cursor_id_busy_arrow);
    test_move_to(w, 5, 5);  // the procedures re-show nothing while busy
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(backend().cursor, cursor_id_busy_arrow);

    cursor_busy(0);
    EXPECT_EQ(backend().cursor, cursor_id_arrow);
    EXPECT_EQ(win_cursor_index, 12);
    cursor_set(12);  // already current: ignored, the arrow stays
    EXPECT_EQ(backend().cursor, cursor_id_arrow);
    test_move_to(w, 6, 6);  // a pointer move shows the current index again
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(backend().cursor, 105);
    // The move is made before index 9 is set but handled after it, so the caption must show 9, not
    // 12.
    test_move(w->x + 3, native_find(w->hwnd)->y - 4);  // on the caption too
    cursor_set(9);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(backend().cursor, cursor_id_text_beam);
}

TEST_F(cursor_test, an_index_outside_the_table_changes_nothing) {
    cursor_set(14);
    for (int bad : {-1, cursor_count, 1000}) {
        // The result is 1 for a refused index as well, so only the index and the shown cursor tell
        // that nothing changed.
        EXPECT_EQ(cursor_set(bad), 1);
        EXPECT_EQ(win_cursor_index, 14);
        EXPECT_EQ(backend().cursor, 103);
    }
    cursor_show(-3);
    EXPECT_EQ(backend().cursor, 103);
    cursor_show_stub();
    cursor_shape_stub(6);
    EXPECT_EQ(cursor_shape_get_stub(), 0);
}
