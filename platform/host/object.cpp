// Objects, derived objects, the Skin modifier, named properties.
#include "host/internal.h"

#include <algorithm>

using namespace host::detail;

// ---- Named properties ----------------------------------------------------------

void ReferenceTarget::DefineIntProperty(const std::string& name, int value, bool readOnly) {
    // Building a fresh ScriptProperty and assigning it whole means that a redefinition replaces
    // type, value and read-only flag together.
    ScriptProperty p;
    p.type = ScriptProperty::Type::Int;
    p.intValue = value;
    p.readOnly = readOnly;
    // The key is the lowercased name, so "Width" and "WIDTH" share one entry and the later
    // definition wins.
    properties[AsciiLower(name)] = p;
}

void ReferenceTarget::DefineFloatProperty(const std::string& name, float value, bool readOnly) {
    ScriptProperty p;
    p.type = ScriptProperty::Type::Float;
    p.floatValue = value;
    p.readOnly = readOnly;
    properties[AsciiLower(name)] = p;
}

void ReferenceTarget::RemoveProperty(const std::string& name) {
    properties.erase(AsciiLower(name));
}

ScriptProperty* ReferenceTarget::FindScriptProperty(std::string_view name) {
    auto it = properties.find(AsciiLower(name));
    return it == properties.end() ? nullptr : &it->second;
}

const ScriptProperty* ReferenceTarget::FindScriptProperty(std::string_view name) const {
    // The cast lets both overloads share one lookup; that lookup changes nothing in the object.
    return const_cast<ReferenceTarget*>(this)->FindScriptProperty(name);
}

// ---- Objects ---------------------------------------------------------------------

Object* TriObject::ConvertToType(TimeValue t, Class_ID obtype) {
    (void)t;
    return obtype == triObjectClassID ? this : nullptr;
}

Modifier* IDerivedObject::GetModifier(int index) {
    return index >= 0 && index < NumModifiers() ? modifiers[static_cast<std::size_t>(index)]
                                                : nullptr;
}

void IDerivedObject::AddModifier(Modifier* mod, ModContext* mc, int before) {
    (void)mc;
    if (!mod) return;
    // With two modifiers, a `before` of 5 becomes 2 (the bottom) and -1 becomes 0 (the top). The
    // default of 0 puts the newest modifier on top.
    const int at = std::clamp(before, 0, NumModifiers());
    modifiers.insert(modifiers.begin() + at, mod);
    // One entry per accepted call, in call order and not in stack order, so entry i need not
    // belong to modifier i.
    lockedAtAdd.push_back(TestAFlag(0x08000000) != 0);
}

// ---- Skin ------------------------------------------------------------------------

namespace {

std::string NodeName(INode* n) { return n ? Quoted(n->GetName()) : "null"; }

} // namespace

namespace host::detail {

// The cast to the exact interface type must come before the conversion to void*: each interface is
// its own base with its own address, and the caller can only cast back to that type.
void* SkinModifier::GetInterface(ULONG id) {
    const Scene& s = TheScene();
    if (id == SKIN_INTERFACE_ID && s.skinInterface) return static_cast<ISkin*>(this);
    if (id == SKIN_IMPORT_INTERFACE_ID && s.skinImportInterface)
        return static_cast<ISkinImportData*>(this);
    return nullptr;
}

INode* SkinModifier::GetBone(int index) {
    return index >= 0 && index < GetNumBones() ? bones[static_cast<std::size_t>(index)] : nullptr;
}

int SkinModifier::GetNumAssignedBones(int vertex) {
    // Uses find, so asking about an unknown vertex adds no empty entry. The two getters below
    // index `weights` only after this count has passed their range check, for the same reason.
    auto it = weights.find(vertex);
    return it == weights.end() ? 0 : static_cast<int>(it->second.size());
}

INode* SkinModifier::GetAssignedBone(int vertex, int i) {
    return i >= 0 && i < GetNumAssignedBones(vertex)
               ? weights[vertex][static_cast<std::size_t>(i)].first
               : nullptr;
}

float SkinModifier::GetAssignedWeight(int vertex, int i) {
    return i >= 0 && i < GetNumAssignedBones(vertex)
               ? weights[vertex][static_cast<std::size_t>(i)].second
               : 0.0f;
}

BOOL SkinModifier::AddBoneEx(INode* bone, BOOL update) {
    // The text is built first so that the failed, duplicate, ignored and successful outcomes log
    // the same call. A fault that throws leaves from Faulted and logs nothing here.
    const std::string call = "AddBoneEx(" + NodeName(bone) + "," + std::to_string(update) + ")";
    if (Faulted("ISkinImportData::AddBoneEx")) {
        calls.push_back(call + " failed");
        return FALSE;
    }
    if (!bone || std::find(bones.begin(), bones.end(), bone) != bones.end()) {
        calls.push_back(call + (bone ? " duplicate" : " ignored"));
        return FALSE;
    }
    bones.push_back(bone);
    calls.push_back(call);
    return TRUE;
}

BOOL SkinModifier::AddWeights(INode* skinNode, int vertexID, Tab<INode*>& boneList,
                              Tab<float>& weightList) {
    std::string call = "AddWeights(";
    call += NodeName(skinNode);
    call += ",";
    call += std::to_string(vertexID);
    call += ",[";
    // The sizes have not been compared yet, so the log text stops at the shorter list.
    for (int i = 0; i < std::min(boneList.Count(), weightList.Count()); ++i) {
        if (i) call += ",";
        call += NodeName(boneList[i]);
        call += ":";
        call += Num(weightList[i]);
    }
    call += "])";
    // Faulted comes first in the chain, so an injected fault is used up even by a call whose
    // arguments would be refused anyway.
    bool ok = !Faulted("ISkinImportData::AddWeights") && skinNode && vertexID >= 0 &&
              boneList.Count() == weightList.Count() && boneList.Count() > 0;
    // Stops at the first bone that AddBoneEx has not listed; one such bone refuses the whole call.
    for (int i = 0; ok && i < boneList.Count(); ++i)
        ok = std::find(bones.begin(), bones.end(), boneList[i]) != bones.end();
    calls.push_back(ok ? call : call + " refused");
    if (!ok) return FALSE;
    // All checks are done before this point, so a refused call leaves the vertex's earlier list
    // untouched.
    auto& list = weights[vertexID];
    list.clear();
    for (int i = 0; i < boneList.Count(); ++i)
        list.emplace_back(boneList[i], weightList[i]);
    return TRUE;
}

void SkinModifier::DropBone(INode* bone) {
    // A bone that is not listed returns early, so the log shows real drops only.
    if (std::find(bones.begin(), bones.end(), bone) == bones.end()) return;
    bones.erase(std::remove(bones.begin(), bones.end(), bone), bones.end());
    for (auto it = weights.begin(); it != weights.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [bone](const auto& p) { return p.first == bone; }),
                   list.end());
        // A vertex whose last bone is gone loses its entry. The remaining weights are not
        // rescaled: 0.7 and 0.3 become a single 0.3 when the first bone is dropped.
        it = list.empty() ? weights.erase(it) : std::next(it);
    }
    calls.push_back("DropBone(" + NodeName(bone) + ")");
}

} // namespace host::detail
