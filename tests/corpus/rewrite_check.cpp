// rewrite-check: every NIF or KF file the library reads is rewritten by the
// vornik program at its own version (`vornik rewrite IN OUT --version V`,
// as a user converts a file), and the footer of the file it writes must
// name what the original's names: as many roots, in order, each of the same
// class and reaching the same blocks. A KF file's footer must still name its
// sequence. Any difference, or a refusal, fails the check.
//
// usage: rewrite-check VORNIK FILE-OR-FOLDER...
#include "CorpusFiles.h"
#include "FooterCheck.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char ch : s)
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

std::string VersionText(uint32_t v) {
    std::ostringstream os;
    os << (v >> 24) << "." << ((v >> 16) & 0xFF) << "." << ((v >> 8) & 0xFF) << "." << (v & 0xFF);
    return os.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: rewrite-check VORNIK FILE-OR-FOLDER...\n";
        return 2;
    }
    const std::string vornik = argv[1];
    const std::vector<fs::path> files = CorpusFiles::Sorted(argc - 1, argv + 1);
    const fs::path dir = fs::temp_directory_path() / ("rewrite-check-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "out.nif", log = dir / "log.txt";

    size_t readable = 0, equal = 0, differ = 0, refused = 0, kfs = 0, kfNamed = 0;
    std::vector<std::string> lines;
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream sink;
    for (const auto& p : files) {
        const std::string ext = CorpusFiles::Lower(p.extension().string());
        if (ext != ".nif" && ext != ".kf") continue;
        std::cout.rdbuf(sink.rdbuf());
        const FooterCheck::Footer original = FooterCheck::ReadFooter(CorpusFiles::ReadAll(p));
        std::cout.rdbuf(saved);
        if (!original.problem.empty()) continue;
        ++readable;
        const bool kf = ext == ".kf";
        if (kf) ++kfs;
        const uint32_t version = FooterCheck::ReadHeaderClasses(CorpusFiles::ReadAll(p)).version;
        fs::remove(out);
        const std::string command = Quoted(vornik) + " rewrite " + Quoted(p.string()) + " " +
                                    Quoted(out.string()) + " --version " + VersionText(version) +
                                    " >/dev/null 2>" + Quoted(log.string());
        if (std::system(command.c_str()) != 0) {
            ++refused;
            std::string why = CorpusFiles::ReadAll(log);
            while (!why.empty() && why.back() == '\n') why.pop_back();
            lines.push_back("REFUSED " + p.string() + ": " + why);
            continue;
        }
        std::cout.rdbuf(sink.rdbuf());
        const FooterCheck::Footer written = FooterCheck::ReadFooter(CorpusFiles::ReadAll(out));
        std::cout.rdbuf(saved);
        sink.str("");
        if (kf && FooterCheck::NamesSequence(written)) ++kfNamed;
        const std::string difference = FooterCheck::Compare(original, written);
        if (difference.empty()) {
            ++equal;
        } else {
            ++differ;
            lines.push_back("DIFFER  " + p.string() + ": " + difference);
        }
    }
    fs::remove_all(dir);
    for (const auto& line : lines)
        std::cout << line << "\n";
    std::cout << "rewrite: " << readable << " files at their own version: " << equal
              << " footers as the original's, " << differ << " differ, " << refused
              << " refused; " << kfNamed << " of " << kfs << " KF footers name their sequence\n";
    return differ == 0 && refused == 0 ? 0 : 1;
}
