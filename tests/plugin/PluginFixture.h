// The common ground of the plug-in tests: a fresh host scene and Windows
// stand-in, a temporary folder mapped to C:, the plug-in configuration folder
// C:\Host\plugcfg, the plug-in's own process-wide state reset and its module
// handle stored as the host's loader would.
//
// On Windows there is no drive table: the files go below the real C:\, which
// only a throwaway drive may take (the Windows build's ctest entry runs the
// tests in one process in a wine prefix of the build's own and says so with
// VELGRATH_SCRATCH_C=1). What a test adds to C:\ is removed after it. The
// test program holds the plug-in's string table and its imports go through
// the test layer.
#pragma once

#include "plugin/PluginState.h"
#include "plugin/Velgrath.h"

#include "blocks/scene/NiNode.h"
#include "core/NifFile.h"
#include "host/sdk.h"
#include "host/testing.h"
#include "win32/testing.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
// The tests set variables for ExpandEnvironmentStringsA with the POSIX calls.
inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

class PluginFixture : public ::testing::Test {
protected:
    static constexpr char ConfigFolder[] = "C:\\Host\\plugcfg";
    static constexpr char SettingsFile[] = "C:\\Host\\plugcfg\\Corvanne.ini";

#ifdef _WIN32
    void SetUp() override {
        if (!std::getenv("VELGRATH_SCRATCH_C"))
            GTEST_SKIP() << "the plug-in tests write below C:\\; set VELGRATH_SCRATCH_C=1 "
                            "where C: is a throwaway drive";
        win32::test::Reset();
        host::test::Reset();
        for (const auto& entry : std::filesystem::directory_iterator("C:\\"))
            before.insert(entry.path());
        std::filesystem::create_directories(ConfigFolder);
        host::test::SetDir(9, ConfigFolder);
        ResetPluginState();
        module = GetModuleHandleA(nullptr);
        win32::test::InterceptImports(module);
        PluginDllMain(module, DLL_PROCESS_ATTACH, nullptr);
    }

    void TearDown() override {
        if (!module) return;
        EXPECT_EQ(win32::test::Registry::OpenHandles(), 0);
        EXPECT_EQ(win32::test::OpenFindHandles(), 0);
        ResetPluginState();
        win32::test::Reset();
        host::test::Reset();
        std::vector<std::filesystem::path> added;
        for (const auto& entry : std::filesystem::directory_iterator("C:\\"))
            if (!before.count(entry.path())) added.push_back(entry.path());
        for (const auto& path : added) {
            std::error_code ignored;
            std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(path, ignored);
        }
    }

    std::set<std::filesystem::path> before;
#else
    void SetUp() override {
        win32::test::Reset();
        host::test::Reset();
        char pattern[] = "/tmp/velgrath-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
        win32::test::MapDrive('C', tempDir.string());
        std::filesystem::create_directories(tempDir / "Host" / "plugcfg");
        host::test::SetDir(9, ConfigFolder);
        ResetPluginState();
        module = win32::test::RegisterModule("C:\\Host\\plugins\\Velgrath.dli");
        win32::test::SetStringTable(module, PluginStringTable);
        PluginDllMain(module, DLL_PROCESS_ATTACH, nullptr);
    }

    void TearDown() override {
        EXPECT_EQ(win32::test::Registry::OpenHandles(), 0);
        EXPECT_EQ(win32::test::OpenFindHandles(), 0);
        ResetPluginState();
        win32::test::Reset();
        host::test::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(tempDir, ignored);
    }
#endif

    std::string Native(const std::string& windowsPath) const {
        return win32::NativePath(windowsPath);
    }

    // Writes the bytes, creating the folders on the way.
    void WriteFile(const std::string& windowsPath, const std::string& bytes) const {
        std::filesystem::path native = Native(windowsPath);
        std::filesystem::create_directories(native.parent_path());
        std::ofstream out(native, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << windowsPath;
    }
    void MakeFolder(const std::string& windowsPath) const {
        std::filesystem::create_directories(std::filesystem::path(Native(windowsPath)));
    }

    void WriteIni(const std::string& text) const { WriteFile(SettingsFile, text); }

    // The block tree written by the library's own writer.
    void MakeNif(const std::string& windowsPath, const Vornik::BlockRef<Vornik::NiObject>& root,
                 Vornik::FileVersion version = 0x04000002) const {
        std::filesystem::create_directories(
            std::filesystem::path(Native(windowsPath)).parent_path());
        Vornik::WriteModelFile(Native(windowsPath), root, version, 0);
    }

    static Vornik::BlockRef<Vornik::NiNode>
    Node(const std::string& name,
         std::initializer_list<Vornik::BlockRef<Vornik::NiAVObject>> children = {}) {
        Vornik::BlockRef<Vornik::NiNode> node(new Vornik::NiNode);
        node->SetName(name);
        for (const auto& child : children)
            node->AddChild(child);
        return node;
    }

    // One import as the host runs it.
    int Import(const std::string& windowsPath, BOOL suppressPrompts = TRUE) {
        Velgrath importer;
        ImpInterface imp;
        return importer.DoImport(windowsPath.c_str(), &imp, GetCOREInterface(), suppressPrompts);
    }

    // The node's world placement in the host at time t is the library
    // transform, entry by entry, to eps of the transform's size.
    static void ExpectWorldIs(INode* node, const Vornik::Mat44& world, float eps = 1e-5f,
                              TimeValue t = 0) {
        ASSERT_NE(node, nullptr);
        const Matrix3 actual = host::test::WorldTM(node, t);
        float size = 1;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                size = std::max(size, std::fabs(world.m[i][j]));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(actual.GetRow(i)[j], world.m[i][j], eps * size)
                    << node->GetName() << " row " << i << " column " << j;
    }

    std::filesystem::path tempDir;
    HMODULE module = nullptr;
};
