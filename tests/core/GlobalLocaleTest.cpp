// A program's global locale is the user's prose: the header a file is
// written with and the header and footer listings hold the same digits in
// any of them.
#include "core/NifFile.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace Vornik;

namespace {

TEST(GlobalLocale, HeaderAndFooterIgnoreALocaleThatGroupsDigits) {
    FileHeader header;
    header.version = 0x14000005;
    header.userVersion = 11;
    header.unknownInt3 = 1234567;
    header.blockTypes = {"NiNode"};
    header.blockTypeIndex.assign(1001, 0);
    FileFooter footer;
    footer.roots.resize(1000);
    auto texts = [&] {
        FileHeader copy = header;
        OutStream out;
        copy.Write(out);
        return copy.AsText(true) + footer.AsText(true) + out.str();
    };
    const std::string classic = texts();

    const std::locale saved;
    bool grouping = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "en_US.UTF-8", "en_US.utf8"}) {
        try {
            const std::locale named(name);
            if (std::use_facet<std::numpunct<char>>(named).grouping().empty()) continue;
            std::locale::global(named);
            grouping = true;
            break;
        } catch (const std::runtime_error&) {
        }
    }
    if (!grouping) GTEST_SKIP() << "no locale that groups digits is installed";
    const std::string local = texts();
    std::locale::global(saved);
    // The texts are long: the first line that differs tells.
    std::istringstream a(local), b(classic);
    for (std::string la, lb; std::getline(a, la) && std::getline(b, lb);)
        if (la != lb) {
            ADD_FAILURE() << "\"" << la << "\" in place of \"" << lb << "\"";
            break;
        }
    EXPECT_EQ(local.size(), classic.size());
    EXPECT_NE(classic.find("  Version:  335544325\n"), std::string::npos);
    EXPECT_NE(classic.find("  Unknown Int 3:  1234567\n"), std::string::npos);
    EXPECT_NE(classic.find("Block Type Index[1000]:  0\n"), std::string::npos);
    EXPECT_NE(classic.find("  Num Roots:  1000\n"), std::string::npos);
}

} // namespace
