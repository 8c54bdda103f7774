// %NAME% expansion and its sizing rule.
#include "win32/testing.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks ExpandEnvironmentStringsA against variables that the fixture puts into the process
// environment before each test and removes afterwards. Expand makes the usual pair of calls, first
// with a null buffer for the size and then with a buffer of exactly that size, and hands the text
// to the table test. The last test calls the function directly to check the sizes.
class Environment : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELG_TEST_HOME", "C:\\Home", 1);
        setenv("Velg_Mixed", "mixed", 1);
        setenv("VELG_EMPTY", "", 1);
        unsetenv("VELG_NOT_SET");
    }
    void TearDown() override {
        unsetenv("VELG_TEST_HOME");
        unsetenv("Velg_Mixed");
        unsetenv("VELG_EMPTY");
    }

    static std::string Expand(const char* text) {
        DWORD needed = ExpandEnvironmentStringsA(text, nullptr, 0);
        // The size includes the terminating zero, so the last '#' must have become zero before it
        // is dropped.
        std::string out(needed, '#');
        EXPECT_EQ(ExpandEnvironmentStringsA(text, out.data(), needed), needed);
        EXPECT_EQ(out.back(), '\0');
        out.pop_back();
        return out;
    }
};

TEST_F(Environment, Table) {
    // An unset name stays as written, and its closing percent sign does not open the next name.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%VELG_TEST_HOME%\\a", "C:\\Home\\a"},
        {"%velg_test_home%\\a", "C:\\Home\\a"}, // names are case-insensitive
        {"%VELG_MIXED%", "mixed"},
        {"x%VELG_EMPTY%y", "xy"},
        {"%VELG_NOT_SET%\\a", "%VELG_NOT_SET%\\a"},
        {"%VELG_NOT_SET%VELG_TEST_HOME%", "%VELG_NOT_SET%VELG_TEST_HOME%"},
        {"%VELG_TEST_HOME%%VELG_TEST_HOME%", "C:\\HomeC:\\Home"},
        {"50%off", "50%off"},
        {"%%", "%%"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.in), c.out) << c.in;
}

TEST_F(Environment, TheResultCountsTheZeroAndTooSmallABufferIsLeftAlone) {
    const char* text = "%VELG_TEST_HOME%\\a"; // "C:\Home\a": 9 characters
    EXPECT_EQ(ExpandEnvironmentStringsA(text, nullptr, 0), 10u);
    // One byte short of the 10 needed, so all nine '#' must survive.
    char small[9];
    std::fill(std::begin(small), std::end(small), '#');
    EXPECT_EQ(ExpandEnvironmentStringsA(text, small, sizeof small), 10u);
    EXPECT_EQ(std::string(small, sizeof small), std::string(9, '#'));
    char exact[10];
    EXPECT_EQ(ExpandEnvironmentStringsA(text, exact, sizeof exact), 10u);
    EXPECT_STREQ(exact, "C:\\Home\\a");
    EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, exact, sizeof exact), 0u);
}

} // namespace
