// conversion-check: every NIF or KF file the library reads is written at each
// version of a small table, with every root its footer names, and read back.
// A write either refuses with an error before anything is written, or reads
// back with the same roots in the same order, holding as many vertices,
// triangles, skin weights, animation keys, extra data, collision blocks and
// blocks in all reachable from the roots as the original, and with a footer
// that names what the original's names, as a program loading the written
// bytes finds it. Each written file is read a second time as other readers
// read it (tests/support/StrictRead.h): a disagreement there is a loss too.
// Any loss fails the check.
#include "CorpusFiles.h"
#include "FooterCheck.h"
#include "support/StrictRead.h"
#include "blocks/collision/NiCollisionData.h"
#include "blocks/collision/NiCollisionObject.h"
#include "blocks/scene/NiExtraData.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiTriBasedGeomData.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Vornik;
using CorpusFiles::Lower;
using CorpusFiles::ReadAll;
namespace fs = std::filesystem;

namespace {

struct Target {
    FileVersion version;
    UserVersion user;
    const char* text;
};
// User versions are stored from 10.1.0.0 on: below, 0 and 11 write alike.
// 20.0.0.4 is written as the games of that version write it, with 11.
const Target kTargets[] = {
    {V(4, 0, 0, 2), 0, "4.0.0.2"},   {V(10, 0, 1, 0), 0, "10.0.1.0"},
    {V(10, 2, 0, 0), 0, "10.2.0.0"}, {V(10, 2, 0, 0), 11, "10.2.0.0/11"},
    {V(20, 0, 0, 4), 11, "20.0.0.4/11"},
    {V(20, 0, 0, 5), 0, "20.0.0.5"}, {V(20, 0, 0, 5), 11, "20.0.0.5/11"},
};

struct Counts {
    size_t vertices = 0, triangles = 0, weights = 0, keys = 0, extraData = 0, collision = 0,
           blocks = 0;
    // The class of each root, in order.
    std::vector<std::string> roots;
    bool operator==(const Counts&) const = default;
};

size_t CountOccurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Keys of every kind (text keys too) print as "Label[i]:  Time:  ..." in a
// full listing, and the partition weights as "Vertex Weights[i][j]:  ...":
// the listing reaches every class that holds them without naming each.
// A block that several roots reach counts once.
Counts Measure(const std::vector<BlockRef<NiObject>>& roots) {
    Counts c;
    std::set<NiObject*> seen;
    std::vector<NiObject*> reached;
    for (const auto& root : roots) {
        c.roots.push_back(root ? root->TypeObject().Name() : "none");
        for (NiObject* block : ReachableBlocks(root.Get()))
            if (seen.insert(block).second) reached.push_back(block);
    }
    for (NiObject* block : reached) {
        if (auto geometry = CastBlock<NiTriBasedGeomData>(block)) {
            c.vertices += geometry->GetVertices().size();
            c.triangles += geometry->GetTriangles().size();
        }
        if (auto skin = CastBlock<NiSkinData>(block))
            for (int32_t bone = 0; bone < skin->GetBoneCount(); ++bone)
                c.weights += skin->GetBoneWeights(bone).size();
        if (CastBlock<NiExtraData>(block)) ++c.extraData;
        if (CastBlock<NiCollisionData>(block) || CastBlock<NiCollisionObject>(block)) ++c.collision;
        ++c.blocks;
        const std::string text = block->AsText(true);
        c.keys += CountOccurrences(text, "]:  Time:  ");
        c.weights += CountOccurrences(text, "Vertex Weights[");
    }
    return c;
}

std::string Describe(const Counts& c) {
    std::ostringstream os;
    os << c.vertices << " vertices, " << c.triangles << " triangles, " << c.weights << " weights, "
       << c.keys << " keys, " << c.extraData << " extra data, " << c.collision
       << " collision blocks, " << c.blocks << " blocks, roots";
    for (const auto& root : c.roots)
        os << " " << root;
    return os.str();
}

// Why the footer a program finds in the written bytes does not name what
// the original's names, or "": a root or a block under one dropped is lost.
std::string FooterLoss(const FooterCheck::Footer& original, const std::string& written) {
    return FooterCheck::Compare(original, FooterCheck::ReadFooter(written));
}

// The strict read of a written file must find what the ordinary one finds.
std::string StrictFailure(const std::string& bytes, const Counts& original) {
    const StrictRead::Result strict = StrictRead::Read(bytes);
    if (!strict.problem.empty()) return "strictly, " + strict.problem;
    const Counts copy = Measure(strict.roots);
    if (copy == original) return std::string();
    return "strictly, " + Describe(original) + " became " + Describe(copy);
}

struct Tally {
    size_t written = 0, refused = 0, lost = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<fs::path> files = CorpusFiles::Sorted(argc, argv);

    size_t readable = 0;
    std::map<std::string, size_t> reasons;
    // The reader prints its diagnostics to standard output; keep them apart.
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream sink;
    std::vector<std::string> losses;
    std::vector<Tally> byTarget(std::size(kTargets));
    for (const auto& p : files) {
        const std::string ext = Lower(p.extension().string());
        if (ext != ".nif" && ext != ".kf") continue;
        std::cout.rdbuf(sink.rdbuf());
        std::vector<BlockRef<NiObject>> roots;
        Counts original;
        FooterCheck::Footer originalFooter;
        try {
            const std::string file = ReadAll(p);
            originalFooter = FooterCheck::ReadFooter(file);
            InStream in(file);
            roots = ReadStreamRoots(in);
            original = Measure(roots);
        } catch (const std::exception&) {
            roots.clear();
        }
        std::cout.rdbuf(saved);
        if (roots.empty()) continue;
        ++readable;
        for (size_t target = 0; target < std::size(kTargets); ++target) {
            const Target& t = kTargets[target];
            Tally& tally = byTarget[target];
            std::cout.rdbuf(sink.rdbuf());
            std::string bytes, failure;
            bool refusedHere = false;
            try {
                OutStream out;
                WriteStream(out, roots, t.version, t.user);
                bytes = out.Take();
            } catch (const std::exception& e) {
                refusedHere = true;
                ++reasons[CorpusFiles::Reason(e.what())];
            }
            if (!refusedHere) {
                try {
                    InStream in(bytes);
                    const Counts copy = Measure(ReadStreamRoots(in));
                    if (!(copy == original))
                        failure = Describe(original) + " became " + Describe(copy);
                    else
                        failure = FooterLoss(originalFooter, bytes);
                } catch (const std::exception& e) {
                    failure = std::string("does not read back: ") + e.what();
                }
                if (failure.empty()) failure = StrictFailure(bytes, original);
            }
            std::cout.rdbuf(saved);
            sink.str("");
            if (refusedHere) {
                ++tally.refused;
            } else if (failure.empty()) {
                ++tally.written;
            } else {
                ++tally.lost;
                losses.push_back("LOST   " + p.string() + " at " + t.text + ": " + failure);
            }
        }
    }
    for (const auto& line : losses)
        std::cout << line << "\n";
    if (!reasons.empty()) {
        std::vector<std::pair<size_t, std::string>> byCount;
        for (const auto& [reason, n] : reasons)
            byCount.emplace_back(n, reason);
        std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        std::cout << "refusals:\n";
        for (const auto& [n, reason] : byCount)
            std::cout << "  " << n << "  " << reason << "\n";
    }
    Tally all;
    for (size_t target = 0; target < std::size(kTargets); ++target) {
        const Tally& t = byTarget[target];
        std::cout << "  at " << kTargets[target].text << ": " << t.written << " written, "
                  << t.refused << " refused, " << t.lost << " lost\n";
        all.written += t.written;
        all.refused += t.refused;
        all.lost += t.lost;
    }
    const size_t versions = std::size(kTargets);
    std::cout << "conversion: " << readable << " files x " << versions << " versions: "
              << all.written << " written, " << all.refused << " refused, " << all.lost
              << " lost\n";
    return all.lost == 0 ? 0 : 1;
}
