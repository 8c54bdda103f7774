// Reads every file named on standard input (one name a line) with the
// library's normal read path, for whole-process timings beside `cat` of the
// same files (bench/whole-process.sh).
//
//   read   ReadModelFile: read, resolve, release
//   write  read through the stream path, then WriteStream at the file's version
//   list   read through the stream path, then the header, every block and the footer as text
//   check  read, and print the name of every file that reads
//
// Standard output carries what the library prints (ReadModelFile names each
// file); the summary goes to standard error: files, failures, and the
// seconds each phase took inside the process (in the write and list modes
// the release of each file is in neither phase).
#include "core/NifFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace Vornik;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Totals {
    size_t files = 0, failed = 0;
    Clock::duration read{}, after{};
};

// The second phase of the write and list modes, on a file read by the stream path.
size_t Write(const FileHeader& header, const ObjectList& blocks) {
    OutStream out;
    WriteStream(out, FindRoot(blocks), header.version, header.userVersion, &header);
    return out.Tell();
}

size_t List(FileHeader& header, FileFooter& footer, const ObjectList& blocks) {
    size_t n = header.AsText(false).size();
    for (const auto& block : blocks) n += block->AsText(false).size();
    return n + footer.AsText(false).size();
}

int Usage() {
    std::cerr << "usage: read-files read|write|list|check < names\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Usage();
    const std::string mode = argv[1];
    if (mode != "read" && mode != "write" && mode != "list" && mode != "check") return Usage();
    Totals t;
    size_t produced = 0;
    std::string name;
    while (std::getline(std::cin, name)) {
        if (name.empty()) continue;
        ++t.files;
        try {
            const Clock::time_point start = Clock::now();
            if (mode == "read" || mode == "check") {
                BlockRef<NiObject> root = ReadModelFile(name);
                if (!root) throw std::runtime_error("no root");
                root = nullptr;
                t.read += Clock::now() - start;
                if (mode == "check") std::cerr << "reads\t" << name << "\n";
            } else {
                FileHeader header;
                FileFooter footer;
                InStream in = InStream::FromFile(name);
                ObjectList blocks = ReadBlocksFromStream(in, &header, &footer);
                const Clock::time_point read = Clock::now();
                t.read += read - start;
                produced += mode == "write" ? Write(header, blocks) : List(header, footer, blocks);
                t.after += Clock::now() - read;
            }
        } catch (const std::exception& e) {
            ++t.failed;
            std::cerr << "failed\t" << name << "\t" << e.what() << "\n";
        }
    }
    std::cout.flush();
    std::fprintf(stderr, "mode %s files %zu failed %zu read-s %.6f %s-s %.6f produced %zu\n",
                 mode.c_str(), t.files, t.failed, Seconds(t.read),
                 mode == "list" ? "list" : "write", Seconds(t.after), produced);
    return t.failed ? 1 : 0;
}
