// A temporary folder mapped to C:, and the stand-in put back to its start
// around every test.
#pragma once

#include "win32/testing.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class Win32Test : public ::testing::Test {
protected:
    void SetUp() override {
        win32::test::Reset();
        char pattern[] = "/tmp/win32-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = std::filesystem::canonical(pattern).string();
        savedCwd = std::filesystem::current_path();
        win32::test::MapDrive('C', root);
    }

    void TearDown() override {
        EXPECT_EQ(win32::test::Registry::OpenHandles(), 0);
        EXPECT_EQ(win32::test::OpenFindHandles(), 0);
        std::filesystem::current_path(savedCwd);
        std::filesystem::remove_all(root);
        win32::test::Reset();
    }

    // A file below the temporary folder; the path is native and relative to it.
    std::string Write(const std::string& relative, const std::string& bytes = "") {
        std::filesystem::path p = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    std::string MakeDir(const std::string& relative) {
        std::filesystem::path p = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(p);
        return p.string();
    }

    std::string root; // native
    std::filesystem::path savedCwd;
};
