// form-census: the forms each block class takes in real files, by version,
// and the forms a write at another version gives that no real file of that
// version holds.
//
// A form is told by the value of each field that chooses which fields follow
// it: a type or flag ("LOD Type=0", "Has UV=1"), a count that is zero or not
// ("Num Keys>0"), the key type of a key list, the class a link of two
// classes names. For every NIF or KF file the library reads, every block's
// choices are counted by class and by the file's version and user version;
// the list of them is printed first:
//   form CLASS at VERSION[/USER]: CHOICE xN, ...
// Then every file is written with every root its footer names at each
// version the conversion check writes, read back, and each written block's
// choices are held against those of real blocks of its class at that
// version's release (its first two parts: 20.0.0.5 is held against 20.0.0.4
// and 20.0.0.5; when no real file of the release holds the class, against the
// nearest releases below and above that do):
//   unattested CLASS at VERSION: CHOICE in N written files (FILE, ...); real: CHOICE, ...
// It ends with
//   forms: F files, C classes, K choices, U unattested at the versions written
// and always exits 0: a choice a count makes may be unattested only because
// no real file has such content, so each line is a place to look.
#include "CorpusFiles.h"
#include "core/FieldCensus.h"
#include "core/NifFile.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Vornik;
namespace fs = std::filesystem;

namespace {

struct Target {
    FileVersion version;
    UserVersion user;
};
// The versions the conversion check writes.
const Target kTargets[] = {{V(4, 0, 0, 2), 0},   {V(10, 0, 1, 0), 0}, {V(10, 2, 0, 0), 0},
                           {V(10, 2, 0, 0), 11},  {V(20, 0, 0, 4), 11}, {V(20, 0, 0, 5), 0},
                           {V(20, 0, 0, 5), 11}};

using Layout = std::pair<FileVersion, UserVersion>;
// Per class and layout, each choice with the files that hold it.
using Choices = std::map<std::string, std::set<std::string>>;
using Census = std::map<std::string, std::map<Layout, Choices>>;

// Built by appending: GCC 12's optimiser takes "/" + a temporary for a
// possible overlap and warns.
std::string LayoutText(const Layout& l) {
    std::string text = VersionText(l.first);
    if (l.second) text.append("/").append(std::to_string(l.second));
    return text;
}

void Count(Census& census, const ObjectList& blocks, const Layout& layout, const std::string& file) {
    for (const auto& block : blocks) {
        // A class without choices still counts as held at the layout.
        Choices& choices = census[block->TypeObject().Name()][layout];
        for (const auto& choice : TakeCensus(*block, layout.first, layout.second).choices)
            choices[choice].insert(file);
    }
}

// The versions whose layouts a write at `v` is held against: those of the
// same first two parts, which files of one release share.
bool SameRelease(FileVersion a, FileVersion b) { return (a >> 16) == (b >> 16); }

// The choices of real blocks of a class that a written block at `layout` is
// held against, and which layouts they come from: of the same release, else
// of the nearest releases below and above that hold the class.
Choices Attested(const std::map<Layout, Choices>& real, const Layout& layout, std::string& from) {
    Choices result;
    auto take = [&](const Layout& l, const Choices& c) {
        for (const auto& [choice, files] : c) result[choice].insert(files.begin(), files.end());
        from += (from.empty() ? "" : ", ") + LayoutText(l);
    };
    for (const auto& [l, c] : real)
        if (SameRelease(l.first, layout.first)) take(l, c);
    if (!from.empty()) return result;
    const Layout* below = nullptr;
    const Layout* above = nullptr;
    for (const auto& [l, c] : real) {
        if (l.first < layout.first) below = &l;
        if (l.first > layout.first && !above) above = &l;
    }
    for (const auto& [l, c] : real)
        if ((below && SameRelease(l.first, below->first)) ||
            (above && SameRelease(l.first, above->first)))
            take(l, c);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<fs::path> files = CorpusFiles::Sorted(argc, argv);
    Census real, written;
    size_t readable = 0;
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream sink;
    for (const auto& p : files) {
        const std::string ext = CorpusFiles::Lower(p.extension().string());
        if (ext != ".nif" && ext != ".kf") continue;
        const std::string name = p.parent_path().filename().string() + "/" + p.filename().string();
        const std::string bytes = CorpusFiles::ReadAll(p);
        std::cout.rdbuf(sink.rdbuf());
        FileHeader header;
        ObjectList blocks;
        std::vector<BlockRef<NiObject>> roots;
        try {
            InStream in(bytes);
            blocks = ReadBlocksFromStream(in, &header);
            InStream again(bytes);
            roots = ReadStreamRoots(again);
        } catch (const std::exception&) {
            blocks.clear();
        }
        if (!blocks.empty()) {
            ++readable;
            Count(real, blocks, {header.version, header.userVersion}, name);
            for (const Target& t : kTargets) {
                try {
                    OutStream out;
                    WriteStream(out, roots, t.version, t.user);
                    InStream in(out.Take());
                    Count(written, ReadBlocksFromStream(in), {t.version, t.user}, name);
                } catch (const std::exception&) {
                    // Refused, or unreadable: the conversion check's to count.
                }
            }
        }
        std::cout.rdbuf(saved);
        sink.str("");
    }

    size_t choices = 0;
    for (const auto& [className, layouts] : real)
        for (const auto& [layout, c] : layouts) {
            std::cout << "form " << className << " at " << LayoutText(layout) << ":";
            const char* sep = " ";
            for (const auto& [choice, inFiles] : c) {
                std::cout << sep << choice << " x" << inFiles.size();
                sep = ", ";
                ++choices;
            }
            std::cout << "\n";
        }
    size_t unattested = 0;
    for (const auto& [className, layouts] : written)
        for (const auto& [layout, c] : layouts) {
            std::string from;
            const auto known = real.find(className);
            const Choices attested =
                known == real.end() ? Choices() : Attested(known->second, layout, from);
            for (const auto& [choice, inFiles] : c) {
                if (attested.count(choice)) continue;
                ++unattested;
                std::cout << "unattested " << className << " at " << LayoutText(layout) << ": "
                          << choice << " in " << inFiles.size() << " written files (";
                size_t shown = 0;
                for (const auto& f : inFiles) {
                    if (shown++ == 2) {
                        std::cout << ", ...";
                        break;
                    }
                    std::cout << (shown > 1 ? ", " : "") << f;
                }
                std::cout << "); real" << (from.empty() ? " files hold no such block" : " at " + from)
                          << ":";
                const char* sep = " ";
                for (const auto& [a, n] : attested) {
                    std::cout << sep << a;
                    sep = ", ";
                }
                std::cout << "\n";
            }
        }
    std::cout << "forms: " << readable << " files, " << real.size() << " classes, " << choices
              << " choices, " << unattested << " unattested at the versions written\n";
    return 0;
}
