// The in-memory registry and its ".reg" text loader.
#include "Win32Fixture.h"

#include <cstring>

namespace {

namespace Registry = win32::test::Registry;

// Exercises the registry calls against an in-memory tree that the tests fill through the Registry
// helpers or from ".reg" text. Lookups mostly go through Query, which opens a key, reads one
// value, closes the key and returns the outcome as a Read; tests about handles or odd arguments
// call the Reg functions directly. After a successful read, bytes holds the raw data, including a
// terminating zero if one was stored. After a failed read it holds the reported size in decimal,
// and after a failed open it is empty.
struct Read {
    LSTATUS status;
    DWORD type;
    std::string bytes;
};

// Opens the key, reads the value into a buffer of the given size, closes.
Read Query(HKEY hive, const char* key, const char* name, DWORD size = 260) {
    // Starts as a non-null dummy, so the null check after a failed open shows that RegOpenKeyExA
    // itself cleared it.
    HKEY hk = reinterpret_cast<HKEY>(1);
    LSTATUS s = RegOpenKeyExA(hive, key, 0, KEY_READ, &hk);
    if (s != ERROR_SUCCESS) {
        EXPECT_EQ(hk, nullptr);
        return {s, 0, ""};
    }
    // The eight extra '#' bytes keep buf[cb] inside the string even when a value fills the whole
    // announced size, as a 260-byte value does with the default.
    std::string buf(size + 8, '#');
    DWORD type = 0, cb = size;
    s = RegQueryValueExA(hk, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &cb);
    // The key is closed before the result is looked at, so a failed read leaves no handle open.
    EXPECT_EQ(RegCloseKey(hk), ERROR_SUCCESS);
    if (s == ERROR_SUCCESS) {
        // Nothing is written past the size returned.
        EXPECT_EQ(buf[cb], '#');
        buf.resize(cb);
    } else {
        // On failure the size travels as text: a 10-byte value read into 4 bytes gives "10".
        buf = std::to_string(cb);
    }
    return {s, type, buf};
}

using RegistryTest = Win32Test;

// Key and value names match without regard to case, and a null name and an empty name both reach
// the default value.
TEST_F(RegistryTest, LookupsTable) {
    Registry::SetString(HKEY_LOCAL_MACHINE, "Software\\Game", "Installed Path", "C:\\Games\\A");
    Registry::SetDefault(HKEY_LOCAL_MACHINE, "Software\\Game", "default text");
    Registry::SetDword(HKEY_LOCAL_MACHINE, "Software\\Game", "N", 10);
    // As long as Query's default buffer, so the read must succeed with no byte to spare.
    Registry::SetRaw(HKEY_LOCAL_MACHINE, "Software\\Game", "Raw", REG_SZ, std::string(260, 'r'));
    Registry::SetString(HKEY_CURRENT_USER, "Software\\Other", "", "user default");
    // A key without values: opening it works, and it is the read of its default value that reports
    // not found.
    Registry::CreateKey(HKEY_LOCAL_MACHINE, "Software\\Empty");
    const HKEY hklm = HKEY_LOCAL_MACHINE, hkcu = HKEY_CURRENT_USER;
    // Expected bytes are built with an explicit length so that the zeros count: "C:\Games\A" has
    // 10 characters and is stored as 11 bytes. The number 10 comes back as 0a 00 00 00, lowest
    // byte first.
    struct Case {
        HKEY hive;
        const char* key;
        const char* name;
        LSTATUS status;
        DWORD type;
        std::string bytes;
    } cases[] = {
        {hklm, "Software\\Game", "Installed Path", 0, REG_SZ, std::string("C:\\Games\\A\0", 11)},
        {hklm, "SOFTWARE\\game", "installed PATH", 0, REG_SZ, std::string("C:\\Games\\A\0", 11)},
        {hklm, "Software\\Game", nullptr, 0, REG_SZ, std::string("default text\0", 13)},
        {hklm, "Software\\Game", "", 0, REG_SZ, std::string("default text\0", 13)},
        {hklm, "Software\\Game", "N", 0, REG_DWORD, std::string("\x0a\0\0\0", 4)},
        // Stored without a terminating zero: exactly the 260 bytes come back.
        {hklm, "Software\\Game", "Raw", 0, REG_SZ, std::string(260, 'r')},
        {hklm, "Software\\Game", "Missing", ERROR_FILE_NOT_FOUND, 0, "0"},
        {hklm, "Software\\Empty", nullptr, ERROR_FILE_NOT_FOUND, 0, "0"},
        {hklm, "Software\\Missing", "x", ERROR_FILE_NOT_FOUND, 0, ""},
        {hklm, "Software\\Other", "", ERROR_FILE_NOT_FOUND, 0, ""}, // other hive
        {hkcu, "Software\\Other", nullptr, 0, REG_SZ, std::string("user default\0", 13)},
    };
    for (const auto& c : cases) {
        Read r = Query(c.hive, c.key, c.name);
        std::string where = std::string(c.key) + " / " + (c.name ? c.name : "(null)");
        EXPECT_EQ(r.status, c.status) << where;
        // Type and bytes are compared for successful reads; for the other rows the status decides.
        if (c.status == ERROR_SUCCESS) {
            EXPECT_EQ(r.type, c.type) << where;
            EXPECT_EQ(r.bytes, c.bytes) << where;
        }
    }
}

TEST_F(RegistryTest, TooSmallABufferGivesMoreDataAndTheSizeNeeded) {
    // Nine characters and the terminating zero make the 10 bytes expected below.
    Registry::SetString(HKEY_LOCAL_MACHINE, "K", "V", "123456789");
    Read r = Query(HKEY_LOCAL_MACHINE, "K", "V", 4);
    EXPECT_EQ(r.status, ERROR_MORE_DATA);
    EXPECT_EQ(r.bytes, "10");
    HKEY hk;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "k", 0, KEY_READ, &hk), ERROR_SUCCESS);
    DWORD cb = 0, type = 0;
    // A null data pointer asks for type and size alone, so a capacity of 0 is no error here.
    EXPECT_EQ(RegQueryValueExA(hk, "V", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 10u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    BYTE data[16];
    // A data pointer without a size pointer is refused, as the call could not know how much room
    // there is.
    EXPECT_EQ(RegQueryValueExA(hk, "V", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(hk), ERROR_SUCCESS);
}

TEST_F(RegistryTest, HandlesOpenBelowOtherHandlesAndAreCounted) {
    Registry::SetString(HKEY_LOCAL_MACHINE, "Software\\Game\\Sub", "V", "x");
    HKEY hive, game, sub;
    // An empty subkey name gives a new handle to the hive itself, and that handle is counted too,
    // hence 3 below.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &hive), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(hive, "software\\GAME", 0, KEY_READ, &game), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(game, "sub", 0, KEY_READ, &sub), ERROR_SUCCESS);
    EXPECT_EQ(Registry::OpenHandles(), 3);
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExA(sub, "v", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 2u);
    for (HKEY k : {sub, game, hive})
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // A handle is good for one close, and further down the closed handle is refused as a parent as
    // well.
    EXPECT_EQ(RegCloseKey(sub), ERROR_INVALID_HANDLE);
    // Closing a predefined hive succeeds but does not change the count.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(Registry::OpenHandles(), 0);
    HKEY out;
    EXPECT_EQ(RegOpenKeyExA(sub, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    // Clearing the registry closes what is open and empties the tree.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &out), ERROR_SUCCESS);
    Registry::Clear();
    EXPECT_EQ(Registry::OpenHandles(), 0);
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\Game\\Sub", "V").status, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, RegTextFillsTheTree) {
    // Covers each form the test relies on: a trailing backslash carries hex bytes on to the next
    // line, hex(2) stores another type than plain hex, "=-" deletes a value, and a minus after the
    // bracket deletes a key with everything below it.
    const char* text = "Windows Registry Editor Version 5.00\r\n"
                       "\r\n"
                       "; a comment\r\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Game]\r\n"
                       "\"Installed Path\"=\"C:\\\\Games\\\\A\"\r\n"
                       "@=\"default\"\r\n"
                       "\"N\"=dword:0000000a\r\n"
                       "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
                       "\"Bin\"=hex:01,02,\\\r\n"
                       "  ff\r\n"
                       "\"Exp\"=hex(2):25,00\r\n"
                       "\"Gone\"=\"soon\"\r\n"
                       "\"Gone\"=-\r\n"
                       "[HKCU\\Software\\Drop\\Me]\r\n"
                       "[-HKEY_CURRENT_USER\\Software\\Drop]\r\n";
    std::string error;
    ASSERT_TRUE(Registry::LoadText(text, &error)) << error;
    const char* key = "Software\\Game";
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, key, "Installed Path").bytes,
              std::string("C:\\Games\\A\0", 11));
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, key, nullptr).bytes, std::string("default\0", 8));
    Read n = Query(HKEY_LOCAL_MACHINE, key, "N");
    EXPECT_EQ(n.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(n.bytes, std::string("\x0a\0\0\0", 4));
    // The escaped quotes lose their backslashes: 8 characters and the zero make 9 bytes.
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, key, "Quote").bytes, std::string("say \"hi\"\0", 9));
    Read bin = Query(HKEY_LOCAL_MACHINE, key, "Bin");
    EXPECT_EQ(bin.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(bin.bytes, "\x01\x02\xff");
    Read exp = Query(HKEY_LOCAL_MACHINE, key, "Exp");
    EXPECT_EQ(exp.type, static_cast<DWORD>(REG_EXPAND_SZ));
    // Hex data is stored as given: 25,00 is a percent sign and its zero, with no further
    // terminator added.
    EXPECT_EQ(exp.bytes, std::string("%\0", 2));
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, key, "Gone").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software\\Drop", nullptr).status, ERROR_FILE_NOT_FOUND);
    // The parent of the deleted key stays. Not found comes from its missing default value here,
    // which the successful open below confirms.
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "Software", nullptr).status, ERROR_FILE_NOT_FOUND);
    HKEY hk;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &hk), ERROR_SUCCESS);
    RegCloseKey(hk);
}

// A failed load reports the line number counted from 1 and leaves the tree as it was.
TEST_F(RegistryTest, RegTextErrorsNameTheLineAndApplyNothing) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"\"A\"=\"x\"\n", "line 1: value outside a key"},
        {"[HKLM\\K]\n\"A\"=\"x\"\n[HKEY_NOWHERE\\K]\n", "line 3: unknown hive"},
        {"[HKLM\\K]\n\"A\"=dword:1000000000\n", "line 2: bad dword"},
        {"[HKLM\\K]\n\"A\"=\"open\n", "line 2: unterminated text"},
        {"[HKLM\\K]\n\"A\"=hex:1,xyz\n", "line 2: bad hex bytes"},
        {"[HKLM\\K]\n\"A\"=sz:x\n", "line 2: unknown value data"},
        {"[HKLM\\K\n", "line 1: ']' expected"},
        {"[HKLM\\K]\nA=\"x\"\n", "line 2: value name expected"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Registry::LoadText(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        HKEY hk;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &hk), ERROR_FILE_NOT_FOUND)
            << c.text;
    }
}

TEST_F(RegistryTest, RegFileIsReadThroughTheDriveMap) {
    Write("Reg/game.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\G]\n\"P\"=\"v\"\n");
    std::string error;
    // The case differs from the path the file was written under, so the lookup must ignore it.
    EXPECT_TRUE(Registry::LoadFile("C:\\reg\\GAME.reg", &error)) << error;
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, "Software\\G", "P").bytes, std::string("v\0", 2));
    // A file that is not there gives false and a message containing its name.
    EXPECT_FALSE(Registry::LoadFile(root + "/reg/none.reg", &error));
    EXPECT_NE(error.find("none.reg"), std::string::npos);
}

} // namespace
