// Skin instances and skin data: layouts per version, the registration with
// the skeleton root, the constructors, the bone-index errors and listings.
#include "EffectTestSupport.h"

#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiSkinPartition.h"
#include "blocks/scene/NiTriShape.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

// Block 0 skin data, 1 partition, 2 root, 3 and 4 bones.
ObjectList SkinObjects() {
    // The position in this list is the index that the links in the byte fixtures store, so the
    // order must stay as it is: InstanceBytes writes 0 and 1 itself, and the tests pass 2 for the
    // root and 3 or 4 for bones.
    ObjectList o = {CreateBlock("NiSkinData"), CreateBlock("NiSkinPartition"),
                    CreateBlock("NiNode"), CreateBlock("NiNode"), CreateBlock("NiNode")};
    // Chains 2, 3 and 4 so that both bones lie below the root, as they would in a scene graph.
    AsBlock<NiNode>(o[2])->AddChild(AsBlock<NiAVObject>(o[3]));
    AsBlock<NiNode>(o[3])->AddChild(AsBlock<NiAVObject>(o[4]));
    return o;
}

// Bytes of one skin instance whose links are indices into SkinObjects: data, partition where the
// version has it, root, then the counted bones. Reading must push the links in this same order.
Bytes InstanceBytes(FileVersion v, uint32_t root, const std::vector<uint32_t>& bones) {
    Bytes b;
    b.u32(0);
    if (v >= V(10, 2, 0, 0)) b.u32(1);
    b.u32(root).u32(static_cast<uint32_t>(bones.size()));
    // An empty bone link (kNone) is written and counted like the others, since its place in the
    // list is what the weights of later bones depend on.
    for (uint32_t bone : bones)
        b.u32(bone);
    return b;
}

// Nine floats with d on the diagonal: 1 gives the identity, 2 a matrix that can be told apart from
// it. The result is symmetric, so it cannot reveal swapped rows and columns.
Bytes& Matrix(Bytes& b, float d) {
    return b.f32(d).f32(0).f32(0).f32(0).f32(d).f32(0).f32(0).f32(0).f32(d);
}

// Bone i has weights (2i, 0.5) and (2i + 1, 1), which the byte before the
// bones announces from 4.2.1.0 (any value but 0).
Bytes SkinDataBytes(FileVersion v, uint32_t bones, uint16_t weights = 2, uint8_t announced = 5,
                    uint32_t partition = 1) {
    // The overall transform comes first, as rotation, translation (1, 2, 3) and scale 1, and then
    // the bone count. Neither the count nor the weights depend on the version; only the two fields
    // after the count do.
    Bytes b;
    Matrix(b, 1).f32(1).f32(2).f32(3).f32(1).u32(bones);
    if (v <= V(10, 1, 0, 0)) b.u32(partition);
    // The byte is written as given and does not steer the loop below, so a test can pass 0 and
    // still have weights follow.
    if (v >= V(4, 2, 1, 0)) b.u8(announced);
    for (uint32_t i = 0; i < bones; ++i) {
        // Each bone has its own translation (0, i, 0), so a record read at the wrong offset or
        // index shows. The scale is 0.5 throughout, unlike the overall scale of 1.
        Matrix(b, 2).f32(0).f32(float(i)).f32(0).f32(0.5f);
        b.f32(0.125f).f32(0.25f).f32(0.375f).f32(0.5f).u16(weights);
        // The indices continue from bone to bone when each has two weights: bone 0 gets 0 and 1,
        // bone 1 gets 2 and 3. With more weights, as in the listing test, the entries after the
        // first all weigh 1.
        for (uint16_t w = 0; w < weights; ++w)
            b.u16(static_cast<uint16_t>(2 * i + w)).f32(w ? 1.0f : 0.5f);
    }
    return b;
}

// Chosen around the layout changes: no byte before the bones, the first version with it, the last
// with the partition link in the skin data, one with no partition link, the first with the link in
// the instance, and a later one.
const FileVersion kVersions[] = {V(4, 2, 0, 2),  V(4, 2, 1, 0),  V(10, 1, 0, 0),
                                 V(10, 1, 0, 1), V(10, 2, 0, 0), V(20, 0, 0, 5)};

// Reads and writes both blocks at each version, then looks at the resolved links, because matching
// bytes alone would not show that a link reached the right object.
TEST(SkinInstance, BothClassesRoundTripAtEachLayout) {
    for (FileVersion v : kVersions) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        ObjectList objects = SkinObjects();
        // The expected number of links: data, root and three bones make 5, with the empty bone
        // included, and the partition adds one from 10.2.0.0.
        const size_t partition = v >= V(10, 2, 0, 0) ? 1 : 0;
        auto block = RoundTrip("NiSkinInstance", InstanceBytes(v, 2, {3, kNone, 4}), v, objects,
                               5 + partition);
        auto skin = CastBlock<NiSkinInstance>(block);
        ASSERT_TRUE(skin);
        EXPECT_EQ(skin->GetSkinData(), objects[0]);
        EXPECT_EQ(skin->GetSkinPartition().Get(), partition ? objects[1].Get() : nullptr);
        EXPECT_EQ(skin->GetSkeletonRoot(), objects[2]);
        const auto bones = skin->GetBones();
        ASSERT_EQ(bones.size(), 3u);
        EXPECT_EQ(bones[0], objects[3]);
        // An empty link stays in the list as a null entry. Dropping it would move block 4 from
        // index 2 to 1 and pair it with another bone's weights.
        EXPECT_FALSE(bones[1]);
        EXPECT_EQ(bones[2], objects[4]);
        EXPECT_EQ(skin->GetBoneCount(), 3);
        // Root and bones are not owned.
        EXPECT_EQ(skin->OwnedLinks().size(), 1 + partition);

        auto data = CastBlock<NiSkinData>(
            RoundTrip("NiSkinData", SkinDataBytes(v, 2), v, objects, v <= V(10, 1, 0, 0) ? 1 : 0));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetBoneCount(), 2);
        EXPECT_EQ(data->GetSkinPartition().Get(), v <= V(10, 1, 0, 0) ? objects[1].Get() : nullptr);
        // Bone 1 was written with (2, 0.5) and (3, 1), so its second entry must be index 3 with
        // weight 1.
        const auto weights = data->GetBoneWeights(1);
        ASSERT_EQ(weights.size(), 2u);
        EXPECT_EQ(weights[1].index, 3);
        EXPECT_EQ(weights[1].weight, 1.0f);
        EXPECT_EQ(data->GetBoneTransform(1).GetTranslation(), Float3(0, 1, 0));
        EXPECT_EQ(data->GetOverallTransform().GetTranslation(), Float3(1, 2, 3));
    }
}

// The byte says whether the weights follow: a skin of an older file, or
// one whose byte denies its weights, is written with 1; where no weight
// follows, either value agrees and the byte is kept. The strict read, as
// other readers, reads the weights only when it is set.
TEST(SkinData, TheByteBeforeTheBonesAnnouncesTheWeights) {
    struct Case {
        FileVersion from;
        uint8_t stored;
    } cases[] = {{V(4, 2, 0, 2), 0}, {V(20, 0, 0, 5), 0}, {V(20, 0, 0, 5), 5}};
    for (const Case& c : cases) {
        NiSkinData data;
        InStream in(SkinDataBytes(c.from, 2, 2, c.stored, kNone).str());
        LinkStack links;
        data.Read(in, links, c.from, 0);
        // The ordinary read goes by the weight counts. Even in the second case, where the byte is
        // 0, it has to consume the weights and reach the end.
        ASSERT_TRUE(in.AtEnd());
        for (FileVersion v : {V(4, 2, 0, 2), V(4, 2, 1, 0), V(20, 0, 0, 5)}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.from << " to " << v);
            const std::string written = Written(data, v);
            EXPECT_EQ(written, SkinDataBytes(v, 2, 2, c.stored ? c.stored : 1, kNone).str());
            NiSkinData strict;
            EXPECT_TRUE(ReadsStrictly(strict, written, v));
            // Acceptance is not enough: the strict read must also have taken the weights of the
            // last bone.
            EXPECT_EQ(strict.GetBoneWeights(1).size(), 2u);
        }
    }
    // The same bytes that the ordinary read accepts above, with weights behind a byte of 0, must
    // fail the strict read.
    NiSkinData strict;
    EXPECT_FALSE(ReadsStrictly(strict, SkinDataBytes(V(20, 0, 0, 5), 2, 2, 0), V(20, 0, 0, 5)));
    // Without weights nothing follows the counts: the byte agrees either way, and stays.
    const std::string none = SkinDataBytes(V(20, 0, 0, 5), 2, 0, 0);
    RoundTrip("NiSkinData", none, V(20, 0, 0, 5), SkinObjects(), 0);
    EXPECT_TRUE(ReadsStrictly(strict, none, V(20, 0, 0, 5)));
}

// Reads an instance with bones 3 and 4 and resolves it, which is the step that registers it with
// its root. The caller receives the reference that keeps it alive, so the registration lasts as
// long as the returned value does.
BlockRef<NiSkinInstance> ReadInstance(const ObjectList& objects, uint32_t root) {
    const FileVersion v = V(20, 0, 0, 5);
    BlockRef<NiSkinInstance> skin(new NiSkinInstance);
    InStream in(InstanceBytes(v, root, {3, 4}).str());
    LinkStack links;
    skin->Read(in, links, v, 0);
    skin->ResolveLinks(objects, links, v, 0);
    return skin;
}

// Follows one root through three states: a skin without a root leaves it unmarked, a resolved skin
// marks it, and the release of that skin unmarks it again.
TEST(SkinInstance, ResolvingRegistersWithTheRoot) {
    ObjectList objects = SkinObjects();
    // This reference and the object list keep the root alive past both inner scopes, so it can be
    // asked after the skin has gone.
    auto root = AsBlock<NiNode>(objects[2]);
    {
        auto unrooted = ReadInstance(objects, kNone);
        EXPECT_FALSE(root->IsSkeletonRoot());
    }
    {
        auto skin = ReadInstance(objects, 2);
        EXPECT_TRUE(root->IsSkeletonRoot());
        // A second resolve registers again; leaving removes every entry.
        LinkStack links = {0, 1, 2, 3, 4};
        skin->ResolveLinks(objects, links, V(20, 0, 0, 5), 0);
        EXPECT_TRUE(root->IsSkeletonRoot());
    }
    // Two registrations and one release: if leaving took out a single entry, the root would still
    // count as a skeleton root and keep a pointer to a destroyed skin.
    EXPECT_FALSE(root->IsSkeletonRoot());
    root->GoToSkeletonBindPosition(); // touches no skin left behind
}

// The opposite order of release: the object list and its root go at the end of the inner scope
// while the skin is still held outside.
TEST(SkinInstance, ARootDestroyedFirstDetachesItsSkins) {
    BlockRef<NiSkinInstance> skin;
    {
        ObjectList objects = SkinObjects();
        skin = ReadInstance(objects, 2);
    }
    // The end of the root clears the whole instance, data and partition included, and not just the
    // pointer to the root. The skin does not own its bones, so pointers kept to them could dangle.
    EXPECT_FALSE(skin->GetSkeletonRoot());
    EXPECT_TRUE(skin->GetBones().empty());
    EXPECT_FALSE(skin->GetSkinData());
    EXPECT_FALSE(skin->GetSkinPartition());
    EXPECT_NE(skin->AsText(false).find("  Num Bones:  0\n"), std::string::npos);
    Bytes expected;
    // A detached instance can still be written: three empty links for data, partition and root,
    // then a bone count of 0.
    expected.u32(kNone).u32(kNone).u32(kNone).u32(0);
    EXPECT_EQ(Written(*skin, V(20, 0, 0, 5)), expected.str());
}

// A root with two bones in a chain, a bone in another branch, and a shape.
struct Skeleton {
    BlockRef<NiNode> top{new NiNode}, root{new NiNode}, a{new NiNode}, b{new NiNode},
        other{new NiNode};
    BlockRef<NiTriShape> shape{new NiTriShape};
    Skeleton() {
        // Below the root hang the chain a, b and then the shape, while `other` is its sibling
        // under `top`. That makes `other` a valid node which is still no legal bone for this root.
        top->AddChild(root);
        top->AddChild(other);
        root->AddChild(a);
        a->AddChild(b);
        root->AddChild(shape);
        // Starting without the mark means that a later IsSkinInfluence can only come from the skin
        // under test.
        for (NiNode* n : {a.Get(), b.Get(), other.Get()})
            n->SetFlags(8); // not influences
    }
};

TEST(SkinInstance, TheSkeletonConstructorChecksMarksAndRegisters) {
    Skeleton s;
    {
        // The root itself is accepted as a bone and counts as one of the three, although the error
        // text below speaks of bones lower than the root.
        BlockRef<NiSkinInstance> skin(new NiSkinInstance(s.root, {s.root, s.a, s.b}));
        EXPECT_TRUE(s.root->IsSkeletonRoot());
        EXPECT_TRUE(s.a->IsSkinInfluence());
        EXPECT_TRUE(s.b->IsSkinInfluence());
        EXPECT_EQ(skin->GetBoneCount(), 3);
        EXPECT_NE(skin->AsText(false).find("  Num Bones:  3\n"), std::string::npos);
    }
    // Leaving the root clears the marks of its bones.
    EXPECT_FALSE(s.root->IsSkeletonRoot());
    EXPECT_FALSE(s.a->IsSkinInfluence());

    // One list has a node outside the root's branch, the other a null bone. Both start with the
    // valid bone a, so a constructor that marked bones before checking them all would leave a
    // marked.
    for (const std::vector<BlockRef<NiNode>>& bones :
         {std::vector<BlockRef<NiNode>>{s.a, s.other}, {s.a, BlockRef<NiNode>()}}) {
        try {
            BlockRef<NiSkinInstance> skin(new NiSkinInstance(s.root, bones));
            ADD_FAILURE() << "a bone outside the root was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "All bones must be lower than the skeleton root in the scene graph.");
        }
        // A refused construction must leave no trace, since no instance exists that could later
        // undo the registration or the marks.
        EXPECT_FALSE(s.root->IsSkeletonRoot());
        EXPECT_FALSE(s.a->IsSkinInfluence());
    }
    // No root and no bones is a valid combination and does not throw.
    BlockRef<NiSkinInstance> none(new NiSkinInstance(BlockRef<NiNode>(), {}));
    EXPECT_FALSE(none->GetSkeletonRoot());
}

TEST(SkinData, BoneIndicesAreChecked) {
    ObjectList objects = SkinObjects();
    const FileVersion v = V(20, 0, 0, 5);
    auto data = CastBlock<NiSkinData>(RoundTrip("NiSkinData", SkinDataBytes(v, 2), v, objects, 0));
    ASSERT_TRUE(data);
    // The full listing serves as a snapshot of the block, compared after the refused calls.
    const std::string before = data->AsText(true);
    const char* message =
        "The specified bone index was larger than the number of bones in this NiSkinData.";
    // With two bones the valid indices are 0 and 1. The count itself is the first index refused,
    // and a negative one gets the same message.
    for (int32_t bone : {2, -1}) {
        try {
            data->GetBoneWeights(bone);
            ADD_FAILURE() << bone;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_THROW(data->GetBoneTransform(bone), std::runtime_error);
        // The setter must refuse before it changes anything; the comparison with `before` checks
        // that.
        EXPECT_THROW(data->SetBoneWeights(bone, {{0, 1.0f}}), std::runtime_error);
    }
    EXPECT_EQ(data->AsText(true), before);
    // A valid index still works after the refusals, and the new entry takes the first place
    // instead of being appended to the old ones.
    data->SetBoneWeights(1, {{7, 0.25f}});
    EXPECT_EQ(data->GetBoneWeights(1)[0].index, 7);
    // The default record's scale is 0, so its offset collapses every point.
    NiSkinData empty;
    EXPECT_EQ(empty.GetOverallTransform().GetScale(), Float3(0, 0, 0));
}

// Checks the transforms BindSkin computes. The overall one is inverse(geometry) x root, and each
// bone has geometry x inverse(bone), all taken from world transforms.
TEST(SkinData, BindPoseFromTheWorldTransforms) {
    Skeleton s;
    s.root->SetLocalTranslation({1, 2, 3});
    s.a->SetLocalTranslation({0, 0, 0}); // a's world equals the shape's
    s.b->SetLocalTranslation({4, 0, 0});
    s.shape->BindSkin(s.root, {s.a, s.b});
    auto data = s.shape->GetSkinInstance()->GetSkinData();
    ASSERT_TRUE(data);
    // The root's own offset (1, 2, 3) cancels out: the shape sits at the root's origin, so
    // inverse(geometry) x root is the identity.
    EXPECT_EQ(data->GetOverallTransform(), IdentityMat44);
    EXPECT_EQ(data->GetBoneTransform(0), IdentityMat44);
    // Bone b is 4 along x from the shape, so seen from the bone the shape is at -4.
    EXPECT_EQ(data->GetBoneTransform(1), Mat44(Float3(-4, 0, 0), IdentityMat33, 1));
    // Binding sets the transforms only; the weights are left for the caller to add.
    EXPECT_TRUE(data->GetBoneWeights(0).empty());

    // The geometry away from the root: inverse(G) x R.
    Skeleton t;
    t.shape->SetLocalTranslation({0, 5, 0});
    t.shape->SetLocalScale(2);
    t.shape->BindSkin(t.root, {t.a});
    auto moved = t.shape->GetSkinInstance()->GetSkinData();
    // Inverting scale 2 and translation (0, 5, 0) gives scale 1/2 and translation -5 x 1/2 = -2.5.
    // Halves are exact in binary floats, so the comparison needs no tolerance.
    EXPECT_EQ(moved->GetOverallTransform(), Mat44(Float3(0, -2.5f, 0), IdentityMat33, 0.5f));
    // Bone a coincides with the root, so its transform is the shape's own placement under the
    // root.
    EXPECT_EQ(moved->GetBoneTransform(0), Mat44(Float3(0, 5, 0), IdentityMat33, 2));
}

TEST(SkinData, ListingNeverCutsRecordsOrWeights) {
    ObjectList objects = SkinObjects();
    const FileVersion v = V(10, 2, 0, 0);
    auto data = CastBlock<NiSkinData>(RoundTrip("NiSkinData", SkinDataBytes(v, 1), v, objects, 0));
    ASSERT_TRUE(data);
    // Matrices are printed with their own stream operator, so the expected text holds whatever
    // layout that operator uses.
    auto text = [](const auto& value) {
        std::ostringstream os;
        os << value;
        return os.str();
    };
    const std::string expected = "  Rotation:  " + text(Mat33()) +
                                 "\n"
                                 "  Translation:  (     1,     2,     3)\n"
                                 "  Scale:  1\n"
                                 "  Num Bones:  1\n"
                                 "  Skin Partition:  NULL\n"
                                 "  Unknown Byte:  5\n"
                                 "    Rotation:  " +
                                 text(Mat33(2, 0, 0, 0, 2, 0, 0, 0, 2)) +
                                 "\n"
                                 "    Translation:  (     0,     0,     0)\n"
                                 "    Scale:  0.5\n"
                                 "      Unknown 4 Floats[0]:  0.125\n"
                                 "      Unknown 4 Floats[1]:  0.25\n"
                                 "      Unknown 4 Floats[2]:  0.375\n"
                                 "      Unknown 4 Floats[3]:  0.5\n"
                                 "    Num Vertices:  2\n"
                                 "      Index:  0\n"
                                 "      Weight:  0.5\n"
                                 "      Index:  1\n"
                                 "      Weight:  1\n";
    EXPECT_EQ(data->AsText(false), expected);

    // Thirty weights exceed the 21 entries after which the bone list of an instance is cut, yet
    // the last one, index 29, must appear in the brief listing.
    auto many =
        CastBlock<NiSkinData>(RoundTrip("NiSkinData", SkinDataBytes(v, 1, 30), v, objects, 0));
    const std::string brief = many->AsText(false);
    EXPECT_EQ(brief.find(kTruncated), std::string::npos);
    EXPECT_NE(brief.find("      Index:  29\n      Weight:  1\n"), std::string::npos);
}

TEST(SkinInstance, ListingPrintsAddressesAndCutsTheBones) {
    ObjectList objects = SkinObjects();
    const FileVersion v = V(20, 0, 0, 5);
    // Twenty-two bones are one more than the brief listing shows. All but one are the same block,
    // so repeated bones must be kept, not merged.
    std::vector<uint32_t> bones(22, 3);
    bones[1] = kNone;
    auto skin =
        RoundTrip("NiSkinInstance", InstanceBytes(v, 2, bones), v, objects, 3 + bones.size());
    // Data and partition are listed by their id text, the root and the bones by address. Addr
    // formats through a stream, so the expected text also fits a platform's way of printing a null
    // pointer.
    const std::string expected = "  Data:  " + objects[0]->IdText() +
                                 "\n"
                                 "  Skin Partition:  " +
                                 objects[1]->IdText() +
                                 "\n"
                                 "  Skeleton Root:  " +
                                 Addr(objects[2].Get()) +
                                 "\n"
                                 "  Num Bones:  22\n"
                                 "    Bones[0]:  " +
                                 Addr(objects[3].Get()) +
                                 "\n"
                                 "    Bones[1]:  " +
                                 Addr(nullptr) + "\n";
    const std::string brief = skin->AsText(false);
    EXPECT_EQ(brief.substr(0, expected.size()), expected);
    EXPECT_NE(brief.find("    Bones[20]:  " + Addr(objects[3].Get()) + "\n" + kTruncated + "\n"),
              std::string::npos);
    EXPECT_NE(skin->AsText(true).find("    Bones[21]:  "), std::string::npos);
}

TEST(SkinInstance, ReleasingTheRootOfAWholeSkinnedModel) {
    // The root owns its bones (listed first) and the skinned shape; the skin
    // instance survives the root here, so what it still holds can be seen.
    BlockRef<NiSkinInstance> skin;
    {
        // Members are destroyed in reverse order, so `top` goes last. By then it holds the final
        // reference to the root, and the root those to a, b and the shape, so the release runs
        // down the graph.
        Skeleton s;
        s.shape->BindSkin(s.root, {s.a, s.b});
        skin = s.shape->GetSkinInstance();
    }
    EXPECT_FALSE(skin->GetSkeletonRoot());
    EXPECT_TRUE(skin->GetBones().empty());
    EXPECT_FALSE(skin->GetSkinData());
    // And the same without anyone holding on.
    {
        // Nothing is asserted here: the shape and its skin go while the root is being destroyed,
        // and the test passes if that ends cleanly.
        Skeleton s;
        s.shape->BindSkin(s.root, {s.a, s.b});
    }
}

} // namespace
