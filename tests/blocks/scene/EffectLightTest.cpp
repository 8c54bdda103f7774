// Lights and the texture effect: layouts per version, link binding, listing.
#include "EffectTestSupport.h"

#include "blocks/scene/NiLight.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTextureEffect.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

// Block 0 is a node (an affected node), block 1 a source texture.
ObjectList SceneObjects() { return {CreateBlock("NiNode"), CreateBlock("NiSourceTexture")}; }

struct EffectLayout {
    FileVersion version;
    bool hasList; // "Has Affected Node List?" (files up to 4.0.0.2)
};

// The dynamic-effect part: the old list flag and value, or the switch state
// and a list naming block 0 and no block.
Bytes EffectPart(const EffectLayout& e, size_t& links) {
    Bytes b = AVBytes(e.version, "Effect");
    links = AVLinks(e.version);
    if (e.version <= V(4, 0, 0, 2)) {
        Bool(b, e.version, e.hasList);
        if (e.hasList) b.u32(77);
    }
    if (e.version >= V(10, 2, 0, 0)) b.u8(1);
    if (e.version >= V(10, 1, 0, 0)) {
        b.u32(2).u32(0).u32(kNone);
        links += 2;
    }
    return b;
}

const EffectLayout kEffectLayouts[] = {
    {V(4, 0, 0, 2), false},  {V(4, 0, 0, 2), true},   {V(4, 2, 2, 0), false},
    {V(10, 0, 1, 2), false}, {V(10, 1, 0, 0), false}, {V(10, 2, 0, 0), false},
    {V(20, 0, 0, 5), false},
};

// Expects the values EffectPart wrote, or the defaults where the version stores nothing. The
// objects must be the very list the links were resolved with, because nodes are compared by
// address.
void ExpectEffectPart(NiDynamicEffect& e, const EffectLayout& l, const ObjectList& objects) {
    const FileVersion v = l.version;
    EXPECT_EQ(e.GetName(), "Effect");
    EXPECT_EQ(e.GetHasAffectedNodeList(), l.hasList);
    EXPECT_EQ(e.GetAffectedNodeListValue(), l.hasList ? 77u : 0u);
    EXPECT_EQ(e.GetSwitchState(), v >= V(10, 2, 0, 0));
    auto nodes = e.GetAffectedNodes();
    // The fatal form protects the two index accesses below. It leaves this helper only, so the
    // calling test still runs its remaining checks.
    ASSERT_EQ(nodes.size(), v >= V(10, 1, 0, 0) ? 2u : 0u);
    if (!nodes.empty()) {
        EXPECT_EQ(nodes[0].Get(), objects[0].Get());
        // An empty link stays in the list as a null entry. Dropping it would shrink the count from
        // 2 to 1 and the block would no longer write back the same bytes.
        EXPECT_EQ(nodes[1].Get(), nullptr);
    }
    // Reading never makes the effect a child of anything.
    EXPECT_EQ(e.GetParentPointer(), nullptr);
}

TEST(EffectLight, EveryLightRoundTripsAtEachLayout) {
    struct LightClass {
        const char* name;
        // A point light adds three attenuations. A spot light is a point light with two more
        // floats, hence 5 and not 2.
        int ownFloats; // after the dimmer and the three colours
    } classes[] = {
        {"NiAmbientLight", 0}, {"NiDirectionalLight", 0}, {"NiPointLight", 3}, {"NiSpotLight", 5}};
    for (const auto& c : classes) {
        for (const auto& l : kEffectLayouts) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " " << std::hex << l.version << " list " << l.hasList);
            size_t links = 0;
            Bytes b = EffectPart(l, links);
            const size_t effectEnd = b.size();
            // Each float holds its own position, so a getter's value tells which slot it was read
            // from: dimmer 1, ambient 2 to 4, diffuse 5 to 7, specular 8 to 10, attenuations 11 to
            // 13, then cutoff angle 14 and exponent 15.
            for (int i = 1; i <= 10 + c.ownFloats; ++i)
                b.f32(float(i));
            // Checks the fixture before the block sees it: ten common floats take 40 bytes, so a
            // spot light's own part is 40 + 4 * 5 = 60.
            EXPECT_EQ(b.size() - effectEnd, size_t(40 + 4 * c.ownFloats));
            ObjectList objects = SceneObjects();
            auto block = RoundTrip(c.name, b, l.version, objects, links);
            ASSERT_TRUE(block);
            auto light = CastBlock<NiLight>(block);
            ASSERT_TRUE(light);
            ExpectEffectPart(*light, l, objects);
            EXPECT_EQ(light->GetDimmer(), 1.0f);
            // A different channel is taken from each colour, which catches a shifted colour as
            // well as swapped channels.
            EXPECT_EQ(light->GetAmbientColor().r, 2.0f);
            EXPECT_EQ(light->GetDiffuseColor().g, 6.0f);
            EXPECT_EQ(light->GetSpecularColor().b, 10.0f);
            // The cast also succeeds for a spot light, so that class passes through both this
            // check and the next one.
            if (auto point = CastBlock<NiPointLight>(block)) {
                EXPECT_EQ(point->GetConstantAttenuation(), 11.0f);
                EXPECT_EQ(point->GetQuadraticAttenuation(), 13.0f);
            }
            if (auto spot = CastBlock<NiSpotLight>(block)) {
                EXPECT_EQ(spot->GetCutoffAngle(), 14.0f);
                EXPECT_EQ(spot->GetExponent(), 15.0f);
            }
        }
    }
}

// Casts follow the inheritance tree upwards, and a texture effect is a dynamic effect without
// being a light. NiLight itself cannot be created by name: CreateBlock returns an empty reference,
// the same result RoundTrip reports as not registered.
TEST(EffectLight, TheClassTreeHoldsForLights) {
    EXPECT_TRUE(CastBlock<NiPointLight>(CreateBlock("NiSpotLight")));
    EXPECT_FALSE(CastBlock<NiPointLight>(CreateBlock("NiAmbientLight")));
    EXPECT_TRUE(CastBlock<NiDynamicEffect>(CreateBlock("NiTextureEffect")));
    EXPECT_FALSE(CastBlock<NiLight>(CreateBlock("NiTextureEffect")));
    EXPECT_FALSE(CreateBlock("NiLight"));
}

TEST(EffectTexture, RoundTripsAtEachLayout) {
    struct Case {
        FileVersion version;
        bool ps2, unknownShort;
    } cases[] = {
        {V(20, 0, 0, 5), false, false}, {V(10, 2, 0, 1), false, false},
        {V(10, 2, 0, 0), true, false},  {V(4, 1, 0, 13), true, false},
        {V(4, 1, 0, 12), true, true},   {V(4, 0, 0, 2), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        size_t links = 0;
        Bytes b = EffectPart({c.version, false}, links);
        const size_t effectEnd = b.size();
        // A matrix that is not symmetric shows that columns are stored.
        b.f32(1).f32(4).f32(7).f32(2).f32(5).f32(8).f32(3).f32(6).f32(9);
        b.f32(10).f32(11).f32(12);
        // Filtering, clamping, type and coordinate generation, in that order. Four different
        // values make a swap visible.
        b.u32(2).u32(3).u32(4).u32(5);
        b.u32(1); // source texture
        b.u8(200);
        b.f32(13).f32(14).f32(15);
        b.f32(16);
        if (c.ps2) b.u16(0xFFB5).u16(17);
        if (c.unknownShort) b.u16(18);
        EXPECT_EQ(b.size() - effectEnd, 85u + (c.ps2 ? 4 : 0) + (c.unknownShort ? 2 : 0));
        ObjectList objects = SceneObjects();
        // The extra link is the source texture, pushed after those of the effect part.
        auto block = RoundTrip("NiTextureEffect", b, c.version, objects, links + 1);
        auto effect = CastBlock<NiTextureEffect>(block);
        ASSERT_TRUE(effect);
        ExpectEffectPart(*effect, {c.version, false}, objects);
        // The fourth float stored is 2 and lands in row 0, column 1. Reading the same bytes row by
        // row would put 4 here.
        EXPECT_EQ(effect->GetModelProjectionMatrix().m[0][1], 2.0f);
        EXPECT_EQ(effect->GetModelProjectionMatrix().m[1][0], 4.0f);
        EXPECT_EQ(effect->GetModelProjectionTransform().z, 12.0f);
        EXPECT_EQ(effect->GetTextureFiltering(), 2u);
        EXPECT_EQ(effect->GetCoordinateGenerationType(), 5u);
        EXPECT_EQ(effect->GetSourceTexture().Get(), objects[1].Get());
        EXPECT_EQ(effect->GetClippingPlane(), 200u);
        EXPECT_EQ(effect->GetPS2L(), c.ps2 ? 0xFFB5u : 0u);
        EXPECT_EQ(effect->GetPS2K(), c.ps2 ? 17u : 0u);
        // Owned: the bound affected node, then the source texture.
        std::vector<NiObject*> owned;
        // The null affected node does not appear among the owned links, although GetAffectedNodes
        // still returns it. The order is compared as well.
        for (auto& r : effect->OwnedLinks())
            owned.push_back(r.Get());
        std::vector<NiObject*> expected;
        if (c.version >= V(10, 1, 0, 0)) expected.push_back(objects[0].Get());
        expected.push_back(objects[1].Get());
        EXPECT_EQ(owned, expected);
    }
}

TEST(EffectTexture, ASourceThatIsNoTextureFailsTheRead) {
    const FileVersion v = V(20, 0, 0, 5);
    size_t links = 0;
    Bytes b = EffectPart({v, false}, links);
    // The zeros stand for matrix and transform (48), the four settings (16) and, after the link,
    // clipping plane, vector and float (17), the same 85 bytes as in the round trip.
    b.zeros(48 + 16).u32(0).zeros(1 + 12 + 4); // source names block 0, a node
    auto block = CreateBlock("NiTextureEffect");
    InStream in(b.str());
    LinkStack stack;
    // Reading only collects the index and cannot know what block 0 is. The type is checked when
    // the link is resolved, so this call has to stay outside the try block.
    block->Read(in, stack, v, 0);
    ObjectList objects = SceneObjects();
    try {
        block->ResolveLinks(objects, stack, v, 0);
        ADD_FAILURE() << "a node was accepted as source texture";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Link could not be cast to required type during file read. This "
                               "NIF file may be invalid or improperly understood.");
    }
}

TEST(EffectTexture, DefaultListsEveryFieldAndOwnsNothing) {
    BlockRef<NiTextureEffect> effect(new NiTextureEffect);
    const std::string own = "  Model Projection Matrix:  \n"
                            "   |     1,     0,     0 |\n"
                            "   |     0,     1,     0 |\n"
                            "   |     0,     0,     1 |\n"
                            "  Model Projection Transform:  (     0,     0,     0)\n"
                            "  Texture Filtering:  0\n"
                            "  Texture Clamping:  0\n"
                            "  Texture Type:  0\n"
                            "  Coordinate Generation Type:  0\n"
                            "  Source Texture:  NULL\n"
                            "  Clipping Plane:  0\n"
                            "  Unknown Vector:  (     0,     0,     0)\n"
                            "  Unknown Float:  0\n"
                            "  PS2 L:  0\n"
                            "  PS2 K:  0\n"
                            "  Unknown Short:  0\n";
    // The qualified call prints the parent part alone, so the expected text covers just the fields
    // this class adds and does not depend on the parent's listing.
    EXPECT_EQ(effect->AsText(false), effect->NiDynamicEffect::AsText(false) + own);
    EXPECT_TRUE(effect->OwnedLinks().empty());
    // A default effect written at 20.0.0.5 stores "none" for the texture.
    const std::string bytes = Written(*effect, V(20, 0, 0, 5));
    InStream tail(bytes.substr(bytes.size() - 17 - 4, 4));
    EXPECT_EQ(GetUInt32(tail), kNone);
}

TEST(EffectLight, PointLightListing) {
    BlockRef<NiNode> node(new NiNode);
    node->SetName("Lit");
    BlockRef<NiPointLight> light(new NiPointLight);
    light->SetName("Lamp");
    // The listing takes no version, so fields that never share a file, such as this old flag and
    // the switch state, are printed together.
    light->SetHasAffectedNodeList(true);
    light->SetAffectedNodeListValue(5);
    light->SetSwitchState(true);
    light->SetAffectedNodes({BlockRef<NiAVObject>(node)});
    light->SetDimmer(0.5f);
    light->SetAmbientColor({1, 0, 0});
    light->SetDiffuseColor({0, 0.25f, 0});
    light->SetSpecularColor({0, 0, 1});
    light->SetConstantAttenuation(1);
    light->SetLinearAttenuation(0.125f);
    light->SetQuadraticAttenuation(2);
    const std::string own = "  Has Affected Node List?:  1\n"
                            "    Affected Node List?:  5\n"
                            "  Switch State:  1\n"
                            "  Num Affected Nodes:  1\n"
                            "    Affected Nodes[0]:  " +
                            node->IdText() +
                            "\n"
                            "  Dimmer:  0.5\n"
                            "  Ambient Color:  {R:     1 G:     0 B:     0}\n"
                            "  Diffuse Color:  {R:     0 G:  0.25 B:     0}\n"
                            "  Specular Color:  {R:     0 G:     0 B:     1}\n"
                            "  Constant Attenuation:  1\n"
                            "  Linear Attenuation:  0.125\n"
                            "  Quadratic Attenuation:  2\n";
    // Comparing from NiAVObject upwards puts the effect, light and point light parts into one
    // expected text, which also fixes their order.
    EXPECT_EQ(light->AsText(false), light->NiAVObject::AsText(false) + own);
    EXPECT_NE(light->IdText().find("(NiPointLight) {Lamp}"), std::string::npos);
}

TEST(EffectLight, AffectedNodesFollowTheListOnWriteAndListing) {
    BlockRef<NiPointLight> light(new NiPointLight);
    std::vector<BlockRef<NiAVObject>> nodes;
    for (int i = 0; i < 22; ++i)
        nodes.push_back(BlockRef<NiAVObject>(new NiNode));
    light->SetAffectedNodes(nodes);
    // With 22 nodes exactly one falls past the cut. Index 20 is the last one printed, then comes
    // the marker, and the listing goes on with the dimmer.
    const std::string cut = light->AsText(false);
    EXPECT_NE(cut.find("  Num Affected Nodes:  22\n"), std::string::npos);
    EXPECT_NE(cut.find("    Affected Nodes[20]:  " + nodes[20]->IdText() + "\n" +
                       std::string(kTruncated) + "\n  Dimmer:  0\n"),
              std::string::npos);
    EXPECT_NE(light->AsText(true).find("    Affected Nodes[21]:  "), std::string::npos);

    // Three nodes written at 20.0.0.5: the count follows the list.
    nodes.resize(3);
    light->SetAffectedNodes(nodes);
    ObjectList objects(nodes.begin(), nodes.end());
    const std::string bytes = Written(*light, V(20, 0, 0, 5), objects);
    // The light has no name, so the fixture must use an empty one too, or the offset would shift
    // by the length of the name.
    const size_t at = AVBytes(V(20, 0, 0, 5), "").size() + 1; // after the switch state
    InStream in(bytes.substr(at, 16));
    EXPECT_EQ(GetUInt32(in), 3u);
    EXPECT_EQ(GetUInt32(in), 0u);
    EXPECT_EQ(GetUInt32(in), 1u);
    EXPECT_EQ(GetUInt32(in), 2u);
}

// The format makes both links owning: a node that lists an effect and an
// effect that lists the node keep each other alive until one list is cleared.
TEST(EffectLight, ANodeAndItsEffectOwnEachOther) {
    BlockRef<NiNode> node(new NiNode);
    BlockRef<NiPointLight> light(new NiPointLight);
    node->AddEffect(BlockRef<NiDynamicEffect>(light));
    light->SetAffectedNodes({BlockRef<NiAVObject>(node)});
    auto ownedByLight = light->OwnedLinks();
    ASSERT_EQ(ownedByLight.size(), 1u);
    EXPECT_EQ(ownedByLight.front().Get(), node.Get());
    EXPECT_EQ(node->RefCount(), 3); // this test, the light, the list above
    ownedByLight.clear();
    // Breaks the cycle. The node still holds the light, but nothing except this test holds the
    // node, so both can be freed when the test ends.
    light->SetAffectedNodes({});
    EXPECT_EQ(node->RefCount(), 1);
}

} // namespace
