// split-check: the keyframe split of real animated models, written at the
// model's own version, 4.0.0.2 and 20.0.0.5 and read back from both files,
// gives the original animation: the same text keys, and on each named node
// or shape a controller with the same timing and the same keys.
//
// The subjects are the models that animate their own nodes, and the model
// and .kf pairs (same name but for the extension): each such model is first
// animated by its .kf, whose i-th name goes with the i-th controller of its
// chain, and its split must then give the model's own animation together
// with that .kf's back. A subject whose files the library does not read
// counts as not read. The KF file's footer must name its sequence, as the
// bytes have it, for a program that loads the animation from its roots.
#include "CorpusFiles.h"
#include "FooterCheck.h"
#include "blocks/TreeUtilities.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiSequenceStreamHelper.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vornik;
using CorpusFiles::Lower;
namespace fs = std::filesystem;

namespace {

// One animated object: its name, and its controller's timing and keys as
// exact text.
struct Track {
    std::string name;
    std::string controller;
    bool operator==(const Track&) const = default;
};
struct Animation {
    std::vector<std::string> textKeys;
    std::vector<Track> tracks;
    bool operator==(const Animation&) const = default;
};

template <class K>
void Keys(std::ostream& os, const char* label, KeyType type, const std::vector<K>& keys) {
    os << label << " " << static_cast<uint32_t>(type) << " " << keys.size() << ":";
    for (const auto& k : keys)
        PrintKey(os, k);
}

std::string ControllerText(const NiKeyframeController& c) {
    std::ostringstream os;
    os << std::hexfloat << c.GetFlags() << " " << c.GetFrequency() << " " << c.GetPhase() << " "
       << c.GetStartTime() << " " << c.GetStopTime() << "\n";
    if (BlockRef<NiKeyframeData> d = c.GetData()) {
        Keys(os, "rotation", d->GetRotationType(), d->GetQuaternionKeys());
        Keys(os, "x", d->GetXRotationType(), d->GetXRotationKeys());
        Keys(os, "y", d->GetYRotationType(), d->GetYRotationKeys());
        Keys(os, "z", d->GetZRotationType(), d->GetZRotationKeys());
        Keys(os, "translation", d->GetTranslationType(), d->GetTranslationKeys());
        Keys(os, "scale", d->GetScaleType(), d->GetScaleKeys());
    }
    return os.str();
}

std::vector<std::string> TextKeysOf(const NiTextKeyExtraData& keys) {
    std::vector<std::string> out;
    std::ostringstream os;
    os << std::hexfloat;
    for (const auto& k : keys.GetKeys()) {
        os.str("");
        os << k.time << " " << k.data;
        out.push_back(os.str());
    }
    return out;
}

bool IsAnimatable(NiObject* b) {
    return b->TypeIs(NiNode::TYPE) || b->TypeIs(NiTriShape::TYPE) || b->TypeIs(NiTriStrips::TYPE);
}

// A model's animation: its first text keys, and the first keyframe
// controller of each node and shape, in pre-order.
Animation ModelAnimation(const BlockRef<NiObject>& root) {
    Animation a;
    if (auto keys =
            CastBlock<NiTextKeyExtraData>(FindFirstOfType(root, NiTextKeyExtraData::TYPE).Get()))
        a.textKeys = TextKeysOf(*keys);
    // Pre-order, a block once per owning path, as the split walks.
    std::vector<NiObject*> order;
    std::function<void(NiObject*, std::vector<NiObject*>&)> walk =
        [&](NiObject* b, std::vector<NiObject*>& path) {
            if (std::find(path.begin(), path.end(), b) != path.end()) return;
            if (IsAnimatable(b)) order.push_back(b);
            path.push_back(b);
            for (const auto& owned : b->OwnedLinks())
                if (owned) walk(owned.Get(), path);
            path.pop_back();
        };
    std::vector<NiObject*> path;
    if (root) walk(root.Get(), path);
    for (NiObject* b : order) {
        auto* object = static_cast<NiAVObject*>(b);
        for (const auto& c : object->GetControllers())
            if (auto kf = CastBlock<NiKeyframeController>(c.Get())) {
                a.tracks.push_back({object->GetName(), ControllerText(*kf)});
                break;
            }
    }
    return a;
}

// A .kf's animation: the i-th name after the text keys with the i-th
// controller of the chain.
Animation KfAnimation(const BlockRef<NiObject>& root, std::string& problem) {
    Animation a;
    auto helper = CastBlock<NiSequenceStreamHelper>(root.Get());
    if (!helper) {
        problem = "the .kf root is no NiSequenceStreamHelper";
        return a;
    }
    std::vector<std::string> names;
    for (const auto& e : helper->GetExtraData()) {
        if (auto keys = CastBlock<NiTextKeyExtraData>(e.Get()); keys && a.textKeys.empty())
            a.textKeys = TextKeysOf(*keys);
        if (auto name = CastBlock<NiStringExtraData>(e.Get())) names.push_back(name->GetData());
    }
    const auto chain = helper->GetControllers();
    if (chain.size() != names.size())
        problem = std::to_string(names.size()) + " names but " + std::to_string(chain.size()) +
                  " controllers";
    auto c = chain.begin();
    for (size_t i = 0; i < names.size() && c != chain.end(); ++i, ++c) {
        auto kf = CastBlock<NiKeyframeController>(c->Get());
        a.tracks.push_back({names[i], kf ? ControllerText(*kf) : "not a keyframe controller"});
    }
    return a;
}

// Gives each object the .kf names the controller paired with its name, and
// the model the .kf's text keys, in front of any it has.
std::string Animate(const BlockRef<NiObject>& model, const BlockRef<NiObject>& kf) {
    std::string problem;
    KfAnimation(kf, problem);
    if (!problem.empty()) return problem;
    auto helper = CastBlock<NiSequenceStreamHelper>(kf.Get());
    auto root = CastBlock<NiObjectNET>(model.Get());
    if (!root) return "the model's root has no extra data";
    for (const auto& e : helper->GetExtraData())
        if (auto keys = CastBlock<NiTextKeyExtraData>(e.Get())) {
            BlockRef<NiTextKeyExtraData> copy(new NiTextKeyExtraData);
            copy->SetKeys(keys->GetKeys());
            // The front of the chain comes first in the split's search.
            root->AddExtraData(copy, V(4, 0, 0, 2));
            break;
        }
    std::map<std::string, NiAVObject*> byName;
    for (NiObject* b : ReachableBlocks(model.Get()))
        if (IsAnimatable(b))
            byName.emplace(static_cast<NiAVObject*>(b)->GetName(), static_cast<NiAVObject*>(b));
    std::vector<std::string> names;
    for (const auto& e : helper->GetExtraData())
        if (auto name = CastBlock<NiStringExtraData>(e.Get())) names.push_back(name->GetData());
    const auto chain = helper->GetControllers();
    std::vector<BlockRef<NiTimeController>> controllers(chain.begin(), chain.end());
    helper->ClearControllers();
    for (size_t i = 0; i < names.size(); ++i) {
        auto it = byName.find(names[i]);
        if (it == byName.end()) return "the model has no object named \"" + names[i] + "\"";
        controllers[i]->SetNextController(BlockRef<NiTimeController>());
        it->second->AddController(controllers[i]);
    }
    return "";
}

// A model's own animation with a .kf's attached: the .kf's text keys when it
// has any, and its track in place of the model's own for each name it gives.
Animation Together(const Animation& own, const Animation& kf) {
    Animation a = kf;
    if (a.textKeys.empty()) a.textKeys = own.textKeys;
    for (const auto& track : own.tracks)
        if (std::none_of(kf.tracks.begin(), kf.tracks.end(),
                         [&](const Track& t) { return t.name == track.name; }))
            a.tracks.push_back(track);
    return a;
}

BlockRef<NiObject> ReadFile(const fs::path& p) {
    InStream in = InStream::FromFile(p.string());
    return ReadStream(in);
}

std::string Differences(const Animation& want, const Animation& got) {
    if (want.textKeys != got.textKeys) return "text keys differ";
    std::map<std::string, std::string> wanted, gotten;
    for (const auto& t : want.tracks)
        wanted.emplace(t.name, t.controller);
    for (const auto& t : got.tracks)
        gotten.emplace(t.name, t.controller);
    for (const auto& [name, text] : wanted) {
        auto it = gotten.find(name);
        if (it == gotten.end()) return "\"" + name + "\" lost its controller";
        if (it->second != text) return "\"" + name + "\" has another controller's keys";
    }
    if (want.tracks.size() != got.tracks.size())
        return std::to_string(want.tracks.size()) + " animated objects became " +
               std::to_string(got.tracks.size());
    return "";
}

// Why the footer of a written KF file does not name its sequence alone, or "".
std::string KfFooterProblem(const fs::path& kf) {
    const FooterCheck::Footer footer = FooterCheck::ReadFooter(CorpusFiles::ReadAll(kf));
    if (footer.roots.size() != 1 || !FooterCheck::NamesSequence(footer))
        return "its footer names no sequence alone: " + FooterCheck::Describe(footer);
    return "";
}

struct Subject {
    fs::path model, kf; // kf empty: the model animates itself
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<fs::path> files = CorpusFiles::Sorted(argc, argv);
    std::map<std::string, fs::path> models; // folder and lower-case stem
    for (const auto& p : files)
        if (Lower(p.extension().string()) == ".nif")
            models[Lower((p.parent_path() / p.stem()).string())] = p;

    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream sink;
    std::vector<Subject> subjects;
    // A model with a .kf is a subject with it, whatever it animates itself.
    std::set<fs::path> paired;
    for (const auto& p : files)
        if (Lower(p.extension().string()) == ".kf") {
            auto it = models.find(Lower((p.parent_path() / p.stem()).string()));
            if (it != models.end()) {
                subjects.push_back({it->second, p});
                paired.insert(it->second);
            }
        }
    for (const auto& p : files) {
        if (Lower(p.extension().string()) == ".nif" && !paired.count(p)) {
            std::cout.rdbuf(sink.rdbuf());
            try {
                const BlockRef<NiObject> root = ReadFile(p);
                const Animation a = ModelAnimation(root);
                if (!a.textKeys.empty() && !a.tracks.empty()) subjects.push_back({p, {}});
            } catch (const std::exception&) {
            }
            std::cout.rdbuf(saved);
        }
    }

    const fs::path dir = fs::temp_directory_path() / ("split-check-" + std::to_string(getpid()));
    fs::create_directories(dir);
    size_t kept = 0, refused = 0, lost = 0, unread = 0, pairs = 0, kfs = 0, kfsNamed = 0;
    std::map<std::string, size_t> reasons;
    std::vector<std::string> losses, unreadable;
    for (const Subject& s : subjects) {
        if (!s.kf.empty()) ++pairs;
        std::cout.rdbuf(sink.rdbuf());
        std::string readError;
        for (const fs::path& p : {s.model, s.kf})
            try {
                if (readError.empty() && !p.empty()) ReadFile(p);
            } catch (const std::exception& e) {
                readError = p.string() + ": " + e.what();
            }
        std::cout.rdbuf(saved);
        sink.str("");
        const FileVersion own = CheckFileVersion(s.model.string());
        const FileVersion versions[] = {own, V(4, 0, 0, 2), V(20, 0, 0, 5)};
        if (!readError.empty()) {
            unread += std::size(versions);
            unreadable.push_back("NOT READ " + readError);
            continue;
        }
        for (FileVersion v : versions) {
            std::cout.rdbuf(sink.rdbuf());
            std::string failure, refusal;
            try {
                const BlockRef<NiObject> model = ReadFile(s.model);
                Animation want;
                if (!s.kf.empty()) {
                    const BlockRef<NiObject> kf = ReadFile(s.kf);
                    std::string problem;
                    want = Together(ModelAnimation(model), KfAnimation(kf, problem));
                    if (problem.empty()) problem = Animate(model, kf);
                    if (!problem.empty()) failure = "the real .kf does not apply: " + problem;
                } else {
                    want = ModelAnimation(model);
                }
                const Animation before = ModelAnimation(model);
                if (failure.empty()) {
                    for (const char* name : {"subject.nif", "xsubject.nif", "xsubject.kf"})
                        fs::remove(dir / name);
                    try {
                        WriteModelFileWithOption((dir / "subject.max").string(), model, v, 1,
                                                 false);
                    } catch (const std::exception& e) {
                        refusal = e.what();
                    }
                }
                if (failure.empty() && refusal.empty()) {
                    ++kfs;
                    const std::string footer = KfFooterProblem(dir / "xsubject.kf");
                    if (footer.empty()) ++kfsNamed;
                    std::string problem;
                    const Animation split = KfAnimation(ReadFile(dir / "xsubject.kf"), problem);
                    failure = !problem.empty() ? problem : Differences(want, split);
                    if (failure.empty()) failure = footer;
                    if (failure.empty()) {
                        const std::string inModel =
                            Differences(before, ModelAnimation(ReadFile(dir / "xsubject.nif")));
                        if (!inModel.empty()) failure = "the split model: " + inModel;
                    } else {
                        failure = "the split .kf: " + failure;
                    }
                }
            } catch (const std::exception& e) {
                failure = std::string("error: ") + e.what();
            }
            std::cout.rdbuf(saved);
            sink.str("");
            std::ostringstream version;
            version << (v >> 24) << "." << ((v >> 16) & 0xFF) << "." << ((v >> 8) & 0xFF) << "."
                    << (v & 0xFF);
            if (!refusal.empty()) {
                ++refused;
                ++reasons[CorpusFiles::Reason(refusal)];
            } else if (failure.empty()) {
                ++kept;
            } else {
                ++lost;
                losses.push_back("LOST   " + s.model.string() +
                                 (s.kf.empty() ? "" : " with its .kf") + " at " + version.str() +
                                 ": " + failure);
            }
        }
    }
    fs::remove_all(dir);
    for (const auto& line : unreadable)
        std::cout << line << "\n";
    for (const auto& line : losses)
        std::cout << line << "\n";
    if (!reasons.empty()) std::cout << "refusals:\n";
    for (const auto& [reason, n] : reasons)
        std::cout << "  " << n << "  " << reason << "\n";
    std::cout << "split: " << pairs << " model and .kf pairs, " << subjects.size() - pairs
              << " self-animated models x 3 versions: " << kept << " kept, " << refused
              << " refused, " << lost << " lost, " << unread << " not read; " << kfsNamed << " of "
              << kfs << " KF footers name their sequence\n";
    return lost == 0 ? 0 : 1;
}
