// The placement check: imports every NIF file that the library reads through
// the plug-in module, as the host does and with animation off, and compares
// the host scene with the file. Every triangle shape the file reaches from
// its roots must have a host mesh whose vertices lie, in world space, where
// the file's world transforms put the shape's vertices; every node below a
// root, and a root that places its tree (a transform that is not the
// identity, or keys), must have a host bone, dummy or Biped part at the
// node's world transform. Tolerance: 1e-4 of the model's size for a
// position, 1e-4 of its length in the file for each of a node's axes.
//
//   placement-check [--plugin PATH] [--known FILE] [--verbose] PATH...
//   placement-check [--plugin PATH] --expected-meshes FILE
//   placement-check [--plugin PATH] --hidden-meshes FILE
//
// The first form prints one line per misplaced object and the summary
// `placement: F files, S shapes, N nodes, M misplaced`; then it imports each
// animated file again, with animation on, and checks the host's keys against
// the file's (AnimationCheck.h), printing one line per channel with keys off
// and `animation: F files, N nodes, K key times, M off`. It fails when a
// miss is not listed in the known file (tab-separated: file path or its
// tail, "shape", "node", "position", "rotation", "scale" or "file" (an
// import that failed), object name, reason). The second prints the number
// of host meshes an import of FILE must make, the third how many of them
// must be hidden (a hidden node hides everything below it).
#include "AnimationCheck.h"
#include "PluginModule.h"

#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/scene/ArrayExtraData.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiTriStripsData.h"
#include "core/NifFile.h"
#include "host/sdk.h"
#include "host/testing.h"
#include "win32/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef VELGRATH_DEFAULT_MODULE
#define VELGRATH_DEFAULT_MODULE "Velgrath.dli"
#endif

namespace fs = std::filesystem;
using namespace Vornik;

namespace {

constexpr double kTolerance = 1e-4;
// Below this a node's axis length is compared as if it were this long: a
// node the file scales to nothing has no direction worth a relative error.
constexpr double kAxisFloor = 0.1;

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Length(const Vec& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vec Apply(const Float3& p, const Mat44& m) {
    return {p.x * double(m.m[0][0]) + p.y * double(m.m[1][0]) + p.z * double(m.m[2][0]) + m.m[3][0],
            p.x * double(m.m[0][1]) + p.y * double(m.m[1][1]) + p.z * double(m.m[2][1]) + m.m[3][1],
            p.x * double(m.m[0][2]) + p.y * double(m.m[1][2]) + p.z * double(m.m[2][2]) +
                m.m[3][2]};
}
Vec Apply(const Point3& p, const Matrix3& m) {
    const Point3 r[4] = {m.GetRow(0), m.GetRow(1), m.GetRow(2), m.GetRow(3)};
    return {p.x * double(r[0].x) + p.y * double(r[1].x) + p.z * double(r[2].x) + r[3].x,
            p.x * double(r[0].y) + p.y * double(r[1].y) + p.z * double(r[2].y) + r[3].y,
            p.x * double(r[0].z) + p.y * double(r[1].z) + p.z * double(r[2].z) + r[3].z};
}
Vec FileRow(const Mat44& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }
Vec HostRow(const Matrix3& m, int i) {
    const Point3 r = m.GetRow(i);
    return {r.x, r.y, r.z};
}

// The library names each file it reads, and shows the block where a read
// fails, on standard output; while one of these lives, that goes nowhere.
class QuietOutput {
public:
    QuietOutput() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietOutput() { std::cout.rdbuf(saved); }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    std::ostringstream sink;
    std::streambuf* saved;
};

// ---- The file's side ----------------------------------------------------

struct FileObject {
    BlockRef<NiAVObject> block;
    bool shape = false;
    bool hidden = false; // the block or a node above it on the walk is hidden
    Mat44 world;
    std::vector<Vec> vertices; // world positions, shapes only
};

struct FileModel {
    // The trees the footer names; they hold every block below them.
    std::vector<BlockRef<NiObject>> roots;
    std::vector<FileObject> objects;
    bool skeletonOnly = false; // a skeleton file of its own: no meshes
    double size = 1;
};

// The vertices of a shape the import makes a mesh of; false for any other
// object (the data must be of the shape's own kind).
bool ShapeVertices(const BlockRef<NiAVObject>& block, std::vector<Float3>& vertices) {
    if (auto shape = CastBlock<NiTriShape>(block)) {
        auto data = CastBlock<NiTriShapeData>(shape->GetData());
        if (!data) return false;
        vertices = data->GetVertices();
        return true;
    }
    if (auto strips = CastBlock<NiTriStrips>(block)) {
        auto data = CastBlock<NiTriStripsData>(strips->GetData());
        if (!data) return false;
        vertices = data->GetVertices();
        return true;
    }
    return false;
}

bool MatchesBip(const std::string& name) {
    return name.size() >= 3 && std::tolower(static_cast<unsigned char>(name[0])) == 'b' &&
           std::tolower(static_cast<unsigned char>(name[1])) == 'i' &&
           std::tolower(static_cast<unsigned char>(name[2])) == 'p';
}

// A root that moves, turns or scales its tree, or has keys to: it has a
// host node of its own, at its placement.
bool PlacesItsTree(const NiNode& root) {
    const Mat44 local = root.GetLocalTransform();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (local.m[i][j] != (i == j ? 1.0f : 0.0f)) return true;
    for (const auto& controller : root.GetControllers())
        if (CastBlock<NiKeyframeController>(controller) ||
            CastBlock<NiTransformController>(controller))
            return true;
    return false;
}

// The roots as the footer names them, each taken to the top of its tree.
std::vector<BlockRef<NiObject>> Roots(const ObjectList& objects, const FileFooter& footer) {
    std::vector<BlockRef<NiObject>> roots;
    for (const auto& named : footer.roots) {
        auto av = CastBlock<NiAVObject>(named);
        if (!av) continue;
        std::set<const NiObject*> seen{av.Get()};
        while (auto parent = av->GetParent()) {
            if (!seen.insert(parent.Get()).second) break;
            av = parent;
        }
        if (std::find(roots.begin(), roots.end(), BlockRef<NiObject>(av)) == roots.end())
            roots.push_back(av);
    }
    if (roots.empty())
        if (auto root = FindRoot(objects)) roots.push_back(root);
    return roots;
}

FileModel ReadFileModel(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    InStream in(ss.str());
    FileFooter footer;
    ObjectList objects;
    {
        QuietOutput quiet;
        objects = ReadBlocksFromStream(in, nullptr, &footer);
    }

    FileModel model;
    model.roots = Roots(objects, footer);
    std::set<const NiObject*> seen;
    std::vector<BlockRef<NiNode>> nodes;
    for (const auto& root : model.roots) {
        struct Step {
            BlockRef<NiAVObject> object;
            bool isRoot, hiddenAbove;
        };
        std::vector<Step> stack{{CastBlock<NiAVObject>(root), true, false}};
        while (!stack.empty()) {
            auto [object, isRoot, hiddenAbove] = stack.back();
            stack.pop_back();
            if (!object || !seen.insert(object.Get()).second) continue;
            FileObject item;
            item.block = object;
            const bool hidden = hiddenAbove || object->GetFlagBit0();
            item.hidden = hidden;
            std::vector<Float3> vertices;
            item.shape = ShapeVertices(object, vertices);
            auto node = CastBlock<NiNode>(object);
            if (item.shape || (node && (!isRoot || PlacesItsTree(*node)))) {
                item.world = object->GetWorldTransform();
                for (const auto& v : vertices)
                    item.vertices.push_back(Apply(v, item.world));
                // A childless "Bounding Box" with flag bits 1-2 at 2 is no scene node.
                const bool boundingBox = node && node->GetName() == "Bounding Box" &&
                                         node->GetFlagBits1To2() == 2 &&
                                         node->GetChildren().empty();
                if (!boundingBox) model.objects.push_back(std::move(item));
                if (node) nodes.push_back(node);
            }
            if (node) {
                const auto children = node->GetChildren();
                for (auto it = children.rbegin(); it != children.rend(); ++it)
                    stack.push_back({*it, false, hidden});
            }
        }
    }

    // With the built-in settings a file whose first node by name carries a
    // bound and whose nodes name a "Bip" skeleton is a skeleton file, whose
    // meshes are not imported.
    if (!nodes.empty()) {
        const auto first = *std::min_element(nodes.begin(), nodes.end(), [](auto& a, auto& b) {
            return a->GetName() < b->GetName();
        });
        bool bound = false;
        for (const auto& extra : first->GetExtraData())
            bound = bound || CastBlock<BSBound>(extra);
        const bool bip = std::any_of(nodes.begin(), nodes.end(),
                                     [](auto& n) { return MatchesBip(n->GetName()); });
        model.skeletonOnly = bound && bip;
    }
    if (model.skeletonOnly)
        model.objects.erase(std::remove_if(model.objects.begin(), model.objects.end(),
                                           [](const FileObject& o) { return o.shape; }),
                            model.objects.end());

    Vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    auto grow = [&](const Vec& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    };
    for (const auto& o : model.objects) {
        grow(FileRow(o.world, 3));
        for (const auto& v : o.vertices)
            grow(v);
    }
    if (!model.objects.empty()) model.size = std::max(Length(hi - lo), 1e-6);
    return model;
}

// ---- The host's side ----------------------------------------------------

// How far, relative to the model's size, the host mesh's vertices lie from
// the shape's; infinite when the vertex counts differ.
double ShapeError(const FileObject& shape, INode* node, double size) {
    Mesh* mesh = host::test::MeshOf(node);
    if (!mesh || mesh->getNumVerts() != static_cast<int>(shape.vertices.size())) return INFINITY;
    const Matrix3 world = host::test::WorldTM(node);
    double worst = 0;
    for (int i = 0; i < mesh->getNumVerts(); ++i)
        worst = std::max(worst, Length(Apply(mesh->verts[i], world) - shape.vertices[i]));
    return std::isnan(worst) ? INFINITY : worst / size;
}

// The position error relative to the model's size, and each axis's error
// relative to the axis's length in the file.
double NodeError(const FileObject& node, INode* host, double size) {
    const Matrix3 world = host::test::WorldTM(host);
    double worst = Length(HostRow(world, 3) - FileRow(node.world, 3)) / size;
    for (int i = 0; i < 3; ++i) {
        const Vec want = FileRow(node.world, i);
        worst =
            std::max(worst, Length(HostRow(world, i) - want) / std::max(Length(want), kAxisFloor));
    }
    return std::isnan(worst) ? INFINITY : worst;
}

bool IsNodeKind(host::test::NodeKind kind) {
    using host::test::NodeKind;
    return kind == NodeKind::Dummy || kind == NodeKind::Bone || kind == NodeKind::BipedPart;
}

// ---- Known misplacements --------------------------------------------------

struct Known {
    std::string file, kind, name, reason;
    bool seen = false;
};

// Marks and gives the entry that names the miss; null when none does.
Known* FindKnown(std::vector<Known>& known, const std::string& path, const std::string& kind,
                 const std::string& name);

std::vector<Known> ReadKnown(const std::string& path) {
    std::vector<Known> known;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        if (fields.size() < 4) continue;
        known.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return known;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

Known* FindKnown(std::vector<Known>& known, const std::string& path, const std::string& kind,
                 const std::string& name) {
    for (auto& k : known) {
        if (k.kind == kind && k.name == name && EndsWith(path, k.file)) {
            k.seen = true;
            return &k;
        }
    }
    return nullptr;
}

// ---- One import ---------------------------------------------------------

// Imports the file into a fresh scene with the settings of the folder; the
// result DoImport gave.
int ImportFile(PluginModule& plugin, const std::string& configFolder, const std::string& path) {
    host::test::Reset();
    host::test::SetDir(9, configFolder);
    auto* importer = static_cast<SceneImport*>(plugin.classDesc->Create(FALSE));
    if (!importer) return 0;
    ImpInterface imp;
    int result = 0;
    {
        QuietOutput quiet;
        result = importer->DoImport(HostPath(path).c_str(), &imp, GetCOREInterface(), TRUE);
    }
    delete importer;
    return result;
}

class Checker {
public:
    Checker(PluginModule& plugin, std::string configFolder, std::vector<Known>& known, bool verbose)
        : plugin(plugin), configFolder(std::move(configFolder)), known(known), verbose(verbose) {}

    // False for a file the library does not read.
    bool File(const std::string& path, FileModel& model) {
        try {
            model = ReadFileModel(path);
        } catch (const std::exception&) {
            return false;
        }
        ++files;
        const int result = ImportFile(plugin, configFolder, path);
        if (result != 1) Report(path, "file", "", "import result " + std::to_string(result));

        std::vector<INode*> meshes, others;
        for (INode* n : host::test::SceneNodes()) {
            const auto kind = host::test::Kind(n);
            if (kind == host::test::NodeKind::Mesh) meshes.push_back(n);
            if (IsNodeKind(kind)) others.push_back(n);
        }
        std::set<INode*> used;
        for (const FileObject& object : model.objects) {
            (object.shape ? shapes : nodes)++;
            const std::string name = object.block->GetName();
            double best = INFINITY;
            INode* bestNode = nullptr;
            for (INode* n : object.shape ? meshes : others) {
                if (used.count(n) || name != n->GetName()) continue;
                const double error = object.shape ? ShapeError(object, n, model.size)
                                                  : NodeError(object, n, model.size);
                if (!bestNode || error < best) {
                    best = error;
                    bestNode = n;
                }
            }
            if (bestNode && best <= kTolerance) {
                used.insert(bestNode);
                continue;
            }
            char detail[64] = "no host node";
            if (bestNode)
                std::snprintf(detail, sizeof detail, "error %.3g of the model's size", best);
            Report(path, object.shape ? "shape" : "node", name, detail);
        }
        return true;
    }

    // True when every misplacement is listed.
    bool Summary() const {
        std::cout << "placement: " << files << " files, " << shapes << " shapes, " << nodes
                  << " nodes, " << misplaced << " misplaced\n";
        return unlisted == 0;
    }

    // Prints the miss as `what` unless the known list names it; true when it
    // does.
    bool Listed(const char* what, const std::string& path, const std::string& kind,
                const std::string& name, const std::string& detail) const {
        if (const Known* k = FindKnown(known, path, kind, name)) {
            if (verbose)
                std::cout << "listed: " << path << ": " << kind << " '" << name << "' " << detail
                          << " (" << k->reason << ")\n";
            return true;
        }
        std::cout << what << ": " << path << ": " << kind << " '" << name << "' " << detail
                  << "\n";
        return false;
    }

private:
    void Report(const std::string& path, const std::string& kind, const std::string& name,
                const std::string& detail) {
        ++misplaced;
        if (!Listed("misplaced", path, kind, name, detail)) ++unlisted;
    }

    PluginModule& plugin;
    std::string configFolder;
    std::vector<Known>& known;
    bool verbose;
    int files = 0, shapes = 0, nodes = 0, misplaced = 0, unlisted = 0;
};

std::vector<std::string> NifFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    auto isNif = [](const fs::path& p) {
        std::string ext = p.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return ext == ".nif";
    };
    for (const auto& path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const auto& entry : fs::recursive_directory_iterator(path, error))
                if (entry.is_regular_file() && isNif(entry.path()))
                    files.push_back(entry.path().string());
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

int Usage() {
    std::cerr << "usage: placement-check [--plugin PATH] [--known FILE] [--verbose] PATH...\n"
                 "       placement-check [--plugin PATH] --expected-meshes FILE\n"
                 "       placement-check [--plugin PATH] --hidden-meshes FILE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string pluginPath = VELGRATH_DEFAULT_MODULE, knownPath, expectedFor;
    bool hiddenOnly = false;
    bool verbose = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc)
            pluginPath = argv[++i];
        else if (arg == "--known" && i + 1 < argc)
            knownPath = argv[++i];
        else if ((arg == "--expected-meshes" || arg == "--hidden-meshes") && i + 1 < argc) {
            if (!expectedFor.empty()) return Usage();
            hiddenOnly = arg == "--hidden-meshes";
            expectedFor = argv[++i];
        } else if (arg == "--verbose")
            verbose = true;
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            paths.push_back(arg);
    }

    if (!expectedFor.empty()) {
        if (!paths.empty()) return Usage();
        try {
            const FileModel model = ReadFileModel(expectedFor);
            std::cout << std::count_if(model.objects.begin(), model.objects.end(),
                                       [&](const FileObject& o) {
                                           return o.shape && (o.hidden || !hiddenOnly);
                                       })
                      << "\n";
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "placement-check: " << e.what() << "\n";
            return 1;
        }
    }
    if (paths.empty()) return Usage();

    // The settings of every import: the built-in ones, animation off, so
    // that the scene holds the static pose.
    const fs::path config = MakeTemporaryFolder("placement-check-");
    if (config.empty()) {
        std::cerr << "placement-check: cannot make a temporary folder\n";
        return 2;
    }
    std::ofstream(config / "Corvanne.ini") << "[AnimationImport]\nEnableAnimations=0\n";
    // And of the animation check's imports: the same, animation on.
    const fs::path animated = config / "animated";
    fs::create_directories(animated);
    std::ofstream(animated / "Corvanne.ini") << "[AnimationImport]\nEnableAnimations=1\n";

    PluginModule plugin = LoadPluginModule(pluginPath);
    if (!plugin.error.empty()) {
        std::cerr << "placement-check: " << plugin.error << "\n";
        fs::remove_all(config);
        return 2;
    }
    std::vector<Known> known = knownPath.empty() ? std::vector<Known>() : ReadKnown(knownPath);
    Checker checker(plugin, HostPath(config.string()), known, verbose);
    const std::string animatedFolder = HostPath(animated.string());
    AnimationCheck animation(
        [&](const std::string& path) { return ImportFile(plugin, animatedFolder, path); },
        [&](const std::string& path, const std::string& kind, const std::string& name,
            const std::string& detail) {
            return checker.Listed("off", path, kind, name, detail);
        });
    for (const auto& file : NifFiles(paths)) {
        FileModel model;
        if (checker.File(file, model)) animation.File(file, model.roots, model.size);
    }
    for (const auto& k : known)
        if (!k.seen)
            std::cout << "listed but not missed: " << k.file << " " << k.kind << " '" << k.name
                      << "'\n";
    // The two summaries last.
    bool ok = checker.Summary();
    ok = animation.Summary() && ok;
    FreePluginModule(plugin);
    fs::remove_all(config);
    return ok ? 0 : 1;
}
