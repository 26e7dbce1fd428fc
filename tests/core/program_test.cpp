/*
 * Checks the settings that use_renderer and use_installer put in g_profile, and how err_fatal ends
 * the program: with -1 and an error file at first, but with 0 once the installer is chosen.
 */
#include "core/program.h"

#include "core/messages.h"
#include "quilvar_test.h"

using profile_test = quilvar_test;

TEST_F(profile_test, the_two_programs_differ_in_their_names_and_pools) {
    use_renderer();
    EXPECT_STREQ(g_profile.swap_name_format, "swapom%d.tmp");
    EXPECT_STREQ(g_profile.resource_prefix, "quilva");
    EXPECT_EQ(g_profile.page_pool_block, 100);
    use_installer();
    EXPECT_STREQ(g_profile.swap_name_format, "swap%d.tmp");
    EXPECT_STREQ(g_profile.resource_prefix, "quilvar");
    EXPECT_STREQ(g_profile.defaults_file, "quilvar.def");
    EXPECT_EQ(g_profile.page_pool_block, 500);
}

TEST_F(profile_test, a_fatal_end_writes_the_error_file_and_is_taken_once) {
    EXPECT_PROGRAM_END(-1, err_fatal("broken\n"));
    EXPECT_EQ(read_file(path("-ERRORS.QVL")), "broken\n");
    // The end is already taken, so this second call comes back with 0 and its text does not reach
    // the file.
    EXPECT_EQ(err_fatal("again\n"), 0);
    EXPECT_EQ(read_file(path("-ERRORS.QVL")), "broken\n");
}

TEST_F(profile_test, the_installer_ends_with_zero_even_when_fatal) {
    use_installer();
    EXPECT_PROGRAM_END(0, err_fatal("broken\n"));
}
