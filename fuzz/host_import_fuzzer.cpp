// The whole import of a NIF file through the stand-in host: the bytes are
// written to a file and imported as the host would, with the plug-in freshly
// loaded and the scene emptied before every input.
#include "plugin/PluginState.h"
#include "plugin/Velgrath.h"

#include "host/sdk.h"
#include "host/testing.h"
#include "win32/testing.h"
#include "win32/windows.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct Setup {
    std::filesystem::path folder;
    std::string file;
    Setup() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velgrath-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        std::filesystem::create_directories(folder / "plugcfg");
        file = (folder / "input.nif").string();
    }
    ~Setup() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Setup& State() {
    static Setup setup;
    return setup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& setup = State();
    {
        std::ofstream out(setup.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) std::abort();
    }
    win32::test::Reset();
    host::test::Reset();
    win32::test::MapDrive('C', setup.folder.string());
    host::test::SetDir(9, "C:\\plugcfg");
    ResetPluginState();
    HMODULE module = win32::test::RegisterModule("C:\\plugins\\Velgrath.dli");
    win32::test::SetStringTable(module, PluginStringTable);
    PluginDllMain(module, DLL_PROCESS_ATTACH, nullptr);
    {
        Velgrath importer;
        ImpInterface imp;
        importer.DoImport("C:\\input.nif", &imp, GetCOREInterface(), TRUE);
    }
    ResetPluginState();
    host::test::Reset();
    win32::test::Reset();
    return 0;
}
