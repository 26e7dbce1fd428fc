// Test support: a fresh folder per test, the program's ends as catchable events, the heap's budget and the
// file-operation faults.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/file_io.h"
#include "core/memory.h"

// Thrown where the program would end.
struct program_exit_event {
    int code;
};

// Runs f and gives the exit code of the end it reached, or nothing when it returned.
std::optional<int> run_to_end(const std::function<void()>& f);

#define EXPECT_PROGRAM_END(code, statement) EXPECT_EQ(run_to_end([&] { statement; }), std::optional<int>(code))

class quilvar_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's own folder, current at the start of the test.
    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // Puts the renderer's or the installer's profile in force.
    static void use_renderer();
    static void use_installer();

private:
    std::string folder_;
    std::string saved_cwd_;
};

// Small file helpers; paths are relative to the current folder unless absolute.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
void make_folder(const std::string& path);
