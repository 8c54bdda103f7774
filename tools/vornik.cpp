// vornik: list a NIF file's blocks, or rewrite it at a version of choice.
#include "core/NifFile.h"
#include "core/Registry.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

using namespace Vornik;

namespace {

// Returns the status it is given, so a caller can print the text and leave in one statement. The
// defaults suit a wrong command line; a help request passes std::cout and 0 instead.
int Usage(std::ostream& os = std::cerr, int status = 2) {
    os << "usage: vornik list [--verbose] FILE\n"
          "       vornik rewrite IN OUT [--version X.Y.Z.W] [--user-version N]\n"
          "       vornik --help\n";
    return status;
}

// The file is read in full before the first line is printed, so an exception while reading leaves
// standard output empty.
int List(const std::vector<std::string>& args) {
    bool verbose = false;
    std::string file;
    for (const auto& a : args) {
        if (a == "--verbose")
            verbose = true;
        else if (file.empty())
            file = a;
        else
            return Usage();
    }
    if (file.empty()) return Usage();
    FileHeader header;
    FileFooter footer;
    InStream in = InStream::FromFile(file);
    ObjectList blocks = ReadBlocksFromStream(in, &header, &footer);
    std::cout << header.AsText(verbose);
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::cout << "====[ Object " << i << " | " << blocks[i]->TypeObject().Name() << " ]====\n";
        std::cout << blocks[i]->AsText(verbose);
    }
    std::cout << "====[ Footer ]====\n" << footer.AsText(verbose);
    return 0;
}

// A block that no root reaches is part of no tree a program loads from the
// file, and a conversion writes the roots' trees only: rather than drop it
// while saying the write went well, the conversion is refused.
void RefuseUnreached(const ObjectList& blocks, const std::vector<BlockRef<NiObject>>& roots) {
    std::set<const NiObject*> reached;
    for (const auto& root : roots)
        for (const NiObject* block : ReachableBlocks(root.Get()))
            reached.insert(block);
    const size_t left = blocks.size() - std::min(blocks.size(), reached.size());
    if (left > 0)
        throw std::runtime_error(
            std::to_string(left) +
            (left == 1 ? " block that no root of the file reaches would be lost"
                       : " blocks that no root of the file reaches would be lost") +
            "; a rewrite without --version or --user-version keeps every block");
}

int Rewrite(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string versionText, userText;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--version" && i + 1 < args.size())
            versionText = args[++i];
        else if (args[i] == "--user-version" && i + 1 < args.size())
            userText = args[++i];
        else
            files.push_back(args[i]);
    }
    if (files.size() != 2) return Usage();
    InStream in = InStream::FromFile(files[0]);
    FileHeader header;
    FileFooter footer;
    ObjectList blocks = ReadBlocksFromStream(in, &header, &footer);
    FileVersion version = header.version;
    UserVersion user = header.userVersion;
    if (!versionText.empty()) {
        version = ParseVersion(versionText);
        if (version == 0xFFFFFFFE) {
            std::cerr << "vornik: not a version: " << versionText << "\n";
            return 2;
        }
    }
    if (!userText.empty()) {
        char* end = nullptr;
        const unsigned long u = std::strtoul(userText.c_str(), &end, 10);
        if (!end || *end || userText[0] == '-' || u > 0xFFFFFFFFul) {
            std::cerr << "vornik: not a user version: " << userText << "\n";
            return 2;
        }
        user = static_cast<UserVersion>(u);
    }
    OutStream out;
    // Without a version to write, the file is copied as it was read, every
    // block and root in place; a conversion writes every root the footer
    // names, in order, and what they reach.
    if (versionText.empty() && userText.empty()) {
        WriteBlocksToStream(out, header, blocks, footer.rootIndices);
    } else {
        const std::vector<BlockRef<NiObject>> roots = ModelRoots(blocks, footer);
        RefuseUnreached(blocks, roots);
        WriteStream(out, roots, version, user, &header);
    }
    // OUT is replaced only once every byte is written, so that a failed
    // write leaves it (and IN, which it may be) as it was.
    WriteFileBytes(files[1], out.str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file-size limit a write fails with an error, which the writer
    // reports after removing its unfinished file, rather than ending the
    // program in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (argc == 2 && (command == "--help" || command == "-h")) return Usage(std::cout, 0);
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "list") return List(args);
        if (command == "rewrite") return Rewrite(args);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "vornik: " << e.what() << "\n";
        return 1;
    }
    return Usage();
}
