// A recognised character skeleton as a host Biped: the rig's shape is read
// off the node names, the Biped module builds it, and its parts are moved
// onto the nodes they are named like.
#include "plugin/HostTransform.h"
#include "plugin/NifImporter.h"

#include "win32/windows.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <set>

using namespace Vornik;

namespace {

constexpr char kBipedModule[] = "biped.dlc";
constexpr char kRootPattern[] = "Bip??";
// Placing one part of a Biped can move the parts linked to it: the passes
// let every part settle on its node.
constexpr int kAlignPasses = 3;

int Folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
CStr FormatName(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    CStr result;
    if (length >= static_cast<int>(sizeof buffer)) {
        result.Resize(length);
        std::vsnprintf(result.dataForWrite(), static_cast<size_t>(length) + 1, format, again);
    } else if (length >= 0) {
        result = buffer;
    }
    va_end(again);
    return result;
}

BlockRef<NiNode> FindNodeNamed(const std::vector<BlockRef<NiNode>>& nodes,
                               const std::string& name) {
    for (const auto& node : nodes)
        if (node && node->GetName() == name) return node;
    return BlockRef<NiNode>();
}

int CountMatchingNodes(const std::vector<BlockRef<NiNode>>& nodes, const char* pattern) {
    return static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [&](const auto& node) {
        return node && WildcardMatch(pattern, node->GetName());
    }));
}

bool NodeNameNaturalLess(const BlockRef<NiNode>& a, const BlockRef<NiNode>& b) {
    return NifImporter::CompareNatural(a->GetName(), b->GetName()) < 0;
}

} // namespace

int NifImporter::CompareNatural(const std::string& a, const std::string& b) {
    // As C texts: a name ends at its first zero byte.
    const char* p = a.c_str();
    const char* q = b.c_str();
    while (*p && *q) {
        if (IsDigit(*p) && IsDigit(*q)) {
            const char* pEnd = p;
            const char* qEnd = q;
            while (IsDigit(*pEnd))
                ++pEnd;
            while (IsDigit(*qEnd))
                ++qEnd;
            // Compared as digit strings, so a run of any length cannot
            // overflow into a wrong order.
            const char* pDigits = p;
            const char* qDigits = q;
            while (pDigits + 1 < pEnd && *pDigits == '0')
                ++pDigits;
            while (qDigits + 1 < qEnd && *qDigits == '0')
                ++qDigits;
            const auto pSize = pEnd - pDigits;
            const auto qSize = qEnd - qDigits;
            if (pSize != qSize) return pSize > qSize ? 1 : -1;
            for (; pDigits < pEnd; ++pDigits, ++qDigits)
                if (*pDigits != *qDigits) return *pDigits > *qDigits ? 1 : -1;
            if (pEnd - p != qEnd - q) return qEnd - q > pEnd - p ? 1 : -1;
            p = pEnd;
            q = qEnd;
        } else {
            const int x = Folded(*p);
            const int y = Folded(*q);
            if (x != y) return x > y ? 1 : -1;
            ++p;
            ++q;
        }
    }
    const int difference = Folded(*p) - Folded(*q);
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

void NifImporter::ImportBiped(const std::vector<BlockRef<NiNode>>& nodes) {
    // The entry is kept once found, but it points into the module: once the
    // host has let the module go there is nothing left to call.
    if (!BipedCreationEntry || !GetModuleHandleA(kBipedModule)) return;

    IBipMaster* lastBiped = nullptr;
    try {
        std::vector<BlockRef<NiNode>> roots = MatchNodes(nodes, kRootPattern);
        std::stable_sort(roots.begin(), roots.end(), NodeNameNaturalLess);

        for (const auto& root : roots) {
            const std::string rootName = root->GetName();
            const std::vector<BlockRef<NiNode>> parts = MatchNodes(nodes, rootName + "*");
            auto count = [&](const char* pattern) {
                return CountMatchingNodes(parts, FormatName(pattern, rootName.c_str()));
            };
            auto present = [&](const char* pattern) { return count(pattern) != 0 ? 1 : 0; };

            const Point3 origin(0, 0, 0);
            IBipMaster* biped = BipedCreationEntry(
                BipedHeight,
                static_cast<float>(static_cast<double>(BipedAngle) * 3.1415927410125732 / 180.0),
                origin, count("%s L UpperArm") > 0 ? 1 : 0, BipedTrianglePelvis ? 1 : 0,
                count("%s Neck*"), count("%s Spine*"), count("%s L HorseLink") + 3,
                count("%s Tail*"), count("%s Ponytail1*"), count("%s Ponytail2*"),
                count("%s L Finger?"), count("%s L Finger0*"), count("%s L Toe?"),
                count("%s L Toe0*"), BipedAnkleAttach, present("%s Prop1"), present("%s Prop2"),
                present("%s Prop3"), count("%s L Fore*Twist*"), count("%s L Up*Twist*"),
                count("%s L Thigh*Twist*"), count("%s L Calf*Twist*"), count("%s L Horse*Twist*"));
            // A module that could not build the rig is treated as one that
            // failed while building it: the Biped import ends here.
            if (!biped) break;
            lastBiped = biped;

            biped->SetRootName(rootName.c_str(), 1);
            biped->BeginModes(1, 0);
            biped->ApplySetting(0);
            biped->ApplySetting(1);
            const char* given = biped->GetRootName();
            const std::string bipedName = given ? given : "";
            const char* n = bipedName.c_str();

            // The module's twist links carry names of its own; the files
            // name them these ways.
            RenameHostNode(MainInterface, FormatName("%s L ForeTwist", n),
                           FormatName("%s L ForearmTwist", n));
            RenameHostNode(MainInterface, FormatName("%s R ForeTwist", n),
                           FormatName("%s R ForearmTwist", n));
            RenameHostNode(MainInterface, FormatName("%s R LUpArmTwist", n),
                           FormatName("%s L UpperArmTwist", n));
            RenameHostNode(MainInterface, FormatName("%s R LUpArmTwist", n),
                           FormatName("%s R UpperArmTwist", n));

            if (const BlockRef<NiNode> node = FindNodeNamed(nodes, bipedName))
                for (int pass = 0; pass < kAlignPasses; ++pass)
                    AlignNode(biped, node, true);
        }
    } catch (...) {
        // A Biped that fails is left as far as it got; the import goes on
        // without the rest of the Bipeds.
    }
    if (lastBiped) {
        try {
            lastBiped->EndModes(1, 1);
        } catch (...) {
        }
    }
}

void NifImporter::AlignNode(IBipMaster* biped, const BlockRef<NiNode>& node, bool recursive) {
    if (!biped || !node) return;
    // Depth first in child order, each node once: a damaged file can make a
    // node its own descendant, and a deep one must not exhaust the stack.
    std::set<const NiObject*> visited;
    // A part is placed by the first block of its name, the one the walk over
    // the nodes gives it to: a block of the same name deeper down gets a
    // host node of its own and leaves the part where the first put it.
    std::set<INode*> placed;
    std::vector<BlockRef<NiNode>> pending{node};
    while (!pending.empty()) {
        const BlockRef<NiNode> current = std::move(pending.back());
        pending.pop_back();
        if (!visited.insert(current.Get()).second) continue;

        const std::string name = current->GetName();
        // Its rotation stays a rotation, and finite, whatever the scale.
        const HostPlacement placement = HostPlacementOf(current->GetWorldTransform());

        INode* part = FindHostNodeByName(name);
        if (part && placed.insert(part).second) {
            biped->SetBipedPosition(placement.position, 0, part, 1);
            Matrix3 rotation;
            placement.rotation.MakeMatrix(rotation);
            Point3 position, partScale;
            Quat q;
            DecomposeMatrix(Inverse(rotation), position, q, partScale);
            biped->SetBipedRotation(q, 0, part, 1);
        }

        if (!recursive) continue;
        const std::vector<BlockRef<NiNode>> children = CastBlocks<NiNode>(current->GetChildren());
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}
