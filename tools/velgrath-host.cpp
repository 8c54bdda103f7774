// The stand-in host: loads the Velgrath plug-in module through its exports as
// the host does, runs one import and prints the result and the scene.
//
//   velgrath-host [options] [FILE]
//
// Without a file it imports a built-in sample model, written for the run by
// the library's writer into a temporary folder that is removed afterwards,
// and names it on a first line "sample: ". A file given that does not exist
// or cannot be opened is refused before the plug-in is loaded.
//
// Exit status: 0 for a successful import, 1 for a failed one or a file that
// cannot be opened, 2 for a usage or loading error.
#include "PluginModule.h"
#include "SampleModel.h"

#include "host/sdk.h"
#include "host/testing.h"
#include "win32/testing.h"
#include "win32/windows.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifndef VELGRATH_DEFAULT_MODULE
#define VELGRATH_DEFAULT_MODULE "Velgrath.dli"
#endif

namespace {

const char Usage[] =
    "usage: velgrath-host [options] [FILE]\n"
    "  (without FILE: a built-in sample model, written to a temporary folder)\n"
    "  --plugin PATH              the plug-in module (default: the built Velgrath.dli)\n"
    "  --plugcfg DIR              the plug-in configuration folder (default: plugcfg\n"
    "                             beside this program)\n"
    "  --drive X=DIR              map drive X: to the folder DIR (repeatable; Z: is /;\n"
    "                             Linux only)\n"
    "  --registry FILE            load registry values from a .reg-style text\n"
    "  --biped                    the host has its Biped module loaded\n"
    "  --skeleton-dialog ANSWER   the skeleton dialog's answer: cancel, or a file path\n"
    "                             (repeatable, one per dialog)\n"
    "  --ticks-per-frame N        the host's ticks per frame (default 160)\n";

int UsageError(const std::string& message) {
    std::cerr << "velgrath-host: " << message << "\n" << Usage;
    return 2;
}

int LoadError(const std::string& message) {
    std::cerr << "velgrath-host: " << message << "\n";
    return 2;
}

std::string Text(const TCHAR* text) { return text ? text : "(none)"; }

// A temporary folder holding the sample model, removed when it goes.
class SampleFolder {
public:
    SampleFolder() : folder(MakeTemporaryFolder("velgrath-sample-")) {}
    ~SampleFolder() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    SampleFolder(const SampleFolder&) = delete;
    SampleFolder& operator=(const SampleFolder&) = delete;
    std::string folder;
};

// Why the file cannot be imported, or "" when it opens for reading. The
// checks are made on the path the plug-in is given and opens: the host path,
// and its native form (through the drive table on Linux).
std::string FileProblem(const std::string& hostFile) {
    if (!PathFileExistsA(hostFile.c_str())) return "no such file";
    const std::string native = win32::NativePath(hostFile);
    std::error_code ec;
    switch (std::filesystem::status(native, ec).type()) {
    case std::filesystem::file_type::directory: return "a directory, not a file";
    case std::filesystem::file_type::socket: return "a socket, not a file";
    case std::filesystem::file_type::regular: break;
    default:
        // A pipe, a FIFO or a device gives its bytes once: they are the
        // plug-in's to read, and the reader's to refuse.
        return "";
    }
    std::ifstream in(native, std::ios::binary);
    if (in) in.peek();
    if (!in || in.bad()) return "cannot open the file";
    return "";
}

struct Options {
    std::string plugin = VELGRATH_DEFAULT_MODULE;
    std::string plugcfg;
    std::vector<std::pair<char, std::string>> drives;
    std::string registry;
    bool biped = false;
    std::vector<std::string> dialogAnswers;
    int ticksPerFrame = 0;
    std::string file;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        } else if (arg == "--plugin") {
            if (!value(options.plugin)) return UsageError("--plugin needs a path");
        } else if (arg == "--plugcfg") {
            if (!value(options.plugcfg)) return UsageError("--plugcfg needs a folder");
        } else if (arg == "--drive") {
            if (!value(v) || v.size() < 3 || v[1] != '=' ||
                !((v[0] >= 'A' && v[0] <= 'Z') || (v[0] >= 'a' && v[0] <= 'z')))
                return UsageError("--drive needs X=DIR");
            options.drives.emplace_back(v[0], v.substr(2));
        } else if (arg == "--registry") {
            if (!value(options.registry)) return UsageError("--registry needs a file");
        } else if (arg == "--biped") {
            options.biped = true;
        } else if (arg == "--skeleton-dialog") {
            if (!value(v)) return UsageError("--skeleton-dialog needs cancel or a path");
            options.dialogAnswers.push_back(v);
        } else if (arg == "--ticks-per-frame") {
            int n = 0;
            if (!value(v)) return UsageError("--ticks-per-frame needs a number");
            auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (error != std::errc() || end != v.data() + v.size() || n <= 0)
                return UsageError("--ticks-per-frame needs a positive number");
            options.ticksPerFrame = n;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return UsageError("unknown option " + arg);
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            return UsageError("only one file can be imported");
        }
    }
    // The ticks per frame must be set before the plug-in's globals read them.
    if (options.ticksPerFrame > 0) host::test::SetTicksPerFrame(options.ticksPerFrame);
#ifdef _WIN32
    // The drives are the system's own.
    if (!options.drives.empty())
        return UsageError("--drive maps drives of the Linux stand-in only");
#else
    for (const auto& [letter, folder] : options.drives)
        win32::test::MapDrive(letter, folder);
#endif
    if (options.plugcfg.empty()) {
        char program[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameA(nullptr, program, MAX_PATH);
        if (n > 0 && n < MAX_PATH && PathRemoveFileSpecA(program) &&
            PathAppendA(program, "plugcfg"))
            options.plugcfg = program;
    }
    const std::string plugcfg = HostPath(options.plugcfg);
    if (plugcfg.empty()) return UsageError("the configuration folder has no host path");
    host::test::SetDir(9, plugcfg);
    if (!options.registry.empty()) {
        std::string error;
        if (!win32::test::Registry::LoadFile(options.registry, &error))
            return UsageError("cannot load the registry file: " + error);
    }
    if (options.biped) host::LoadBipedModule();
    for (const auto& answer : options.dialogAnswers) {
        if (answer == "cancel")
            win32::test::QueueOpenFileCancel();
        else
            win32::test::QueueOpenFileAnswer(answer);
    }
    // The sample's folder is made only when there is no file of the user's.
    std::optional<SampleFolder> sample;
    if (options.file.empty()) {
        sample.emplace();
        if (sample->folder.empty()) return LoadError("cannot make a folder for the sample model");
        try {
            options.file = WriteSampleModel(sample->folder);
        } catch (const std::exception& e) {
            return LoadError(std::string("cannot write the sample model: ") + e.what());
        }
    }
    const std::string file = HostPath(options.file);
    if (file.empty()) return UsageError("the file has no host path: " + options.file);
    if (sample) {
        std::cout << "sample: " << file << "\n";
    } else if (const std::string problem = FileProblem(file); !problem.empty()) {
        // The host's own check, as its file dialog makes before any
        // plug-in is asked to import.
        std::cerr << "velgrath-host: " << problem << ": " << options.file << "\n";
        return 1;
    }

    PluginModule plugin = LoadPluginModule(options.plugin);
    if (!plugin.error.empty()) return LoadError(plugin.error);
#ifdef _WIN32
    // The skeleton dialog's answers reach the plug-in's calls.
    win32::test::InterceptImports(plugin.module);
#endif
    int status = 2;
    {
        ClassDesc* cd = plugin.classDesc;
        // The texts share one buffer in the plug-in: each is copied before the next.
        const std::string description = Text(plugin.libDescription());
        std::cout << "description: " << description << "\n";
        const std::string className = Text(cd->ClassName());
        std::cout << "class: " << className << "\n";
        const std::string category = Text(cd->Category());
        std::cout << "category: " << category << "\n";

        auto* importer = static_cast<SceneImport*>(cd->Create(FALSE));
        if (!importer) {
            LoadError("the plug-in created no importer");
        } else {
            std::cout << "extensions:";
            for (int i = 0; i < importer->ExtCount(); ++i)
                std::cout << " " << Text(importer->Ext(i));
            std::cout << "\n";
            std::cout << "short description: " << Text(importer->ShortDesc()) << "\n";
            std::cout.flush();

            ImpInterface imp;
            const int result = importer->DoImport(file.c_str(), &imp, GetCOREInterface(), TRUE);
            std::cout << "result: " << result << "\n";
            host::test::Dump(std::cout);
            std::cout.flush();
            delete importer;
            status = result == 1 ? 0 : 1;
        }
    }
    FreePluginModule(plugin);
    return status;
}
