// Utilities over whole block trees: searching by class, indexing nodes by
// name, copying a tree and merging trees.
#pragma once

#include "core/NiObject.h"

#include <list>
#include <map>
#include <string>

namespace Vornik {

class NiNode;
class NiAVObject;
class NiControllerSequence;

using NameMap = std::map<std::string, BlockRef<NiNode>>;

// The first block of exactly that class in depth-first pre-order, or empty.
BlockRef<NiObject> FindFirstOfType(const BlockRef<NiObject>& root, const ObjectType& type);
// Every block of exactly that class, in pre-order; a block owned along two
// paths is listed twice.
std::list<BlockRef<NiObject>> FindAllOfType(const BlockRef<NiObject>& root, const ObjectType& type);
// Adds the node and the nodes below it through child links; a name held by
// several nodes names the one met last.
void BuildNameMap(NameMap& index, const BlockRef<NiNode>& node);
// A copy sharing no block with the tree, made through the writer and reader;
// the result is the copy of the given root, whatever its class.
BlockRef<NiObject> CloneTree(const BlockRef<NiObject>& root, FileVersion version, UserVersion user);
// Merges by name: a source node named like a node of the target gives it
// its children, except those named like target nodes, which merge into
// theirs in turn; a loose source object the target lacks joins the target
// root. The blocks attached move out of the source tree.
void MergeNodeTrees(const BlockRef<NiNode>& target, const BlockRef<NiAVObject>& source);
// Attaches copies of a sequence's controllers, interpolators and text keys to
// the nodes of the target that the sequence names.
void MergeSequence(const BlockRef<NiNode>& target, const BlockRef<NiControllerSequence>& sequence,
                   FileVersion version, UserVersion user);

// Keyframe split: when the tree holds text keys, `model` is the root and
// `keyframes` a new stream-helper tree with copies of the text keys and of
// the keyframe controller of every animated node and shape (of exactly the
// classes NiNode, NiTriShape and NiTriStrips): the i-th name after the text
// keys goes with the i-th controller of the chain. Both are empty otherwise.
void SplitKeyframes(const BlockRef<NiObject>& root, BlockRef<NiObject>& model,
                    BlockRef<NiObject>& keyframes, bool gameFlag);
// The export front end: option 0 writes folder + base + ".nif"; option 1 also
// writes the split as folder + "x" + base + ".nif" and ".kf".
void WriteModelFileWithOption(const std::string& fileName, const BlockRef<NiObject>& root,
                              FileVersion version, int32_t option, bool gameFlag);

} // namespace Vornik
