// One whole import as the host runs it: a skinned, textured model written by
// the library, imported through DoImport, compared with the scene it must
// give, line for line.
#include "PluginFixture.h"

#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"

namespace {

using namespace Vornik;

template <class T> AnimKey<T> Key(float time, T value) {
    AnimKey<T> key;
    key.time = time;
    key.data = value;
    return key;
}

Quaternion Q(float w, float x, float y, float z) {
    Quaternion q;
    q.w = w;
    q.x = x;
    q.y = y;
    q.z = z;
    return q;
}

// The spine bends forward and rises over one second with linear
// translation and Bezier rotation keys; the head turns with TCB rotation
// keys (Bezier ones in the host, by the default setting) and swells with
// TCB scale keys. Each track starts at the rest pose.
BlockRef<NiKeyframeController> SpineAnimation() {
    BlockRef<NiKeyframeData> data(new NiKeyframeData);
    data->SetTranslationType(KeyType::LINEAR_KEY);
    data->SetTranslationKeys({Key(0.0f, Float3(0, 0, 5)), Key(1.0f, Float3(0, 0, 6))});
    data->SetRotationType(KeyType::QUADRATIC_KEY);
    data->SetQuaternionKeys({Key(0.0f, Q(1, 0, 0, 0)), Key(1.0f, Q(0.8f, 0.6f, 0, 0))});
    BlockRef<NiKeyframeController> controller(new NiKeyframeController);
    controller->SetData(data);
    return controller;
}
BlockRef<NiKeyframeController> HeadAnimation() {
    BlockRef<NiKeyframeData> data(new NiKeyframeData);
    data->SetRotationType(KeyType::TBC_KEY);
    AnimKey<Quaternion> turned = Key(0.5f, Q(0.8f, 0, 0, 0.6f));
    turned.tension = 0.5f;
    data->SetQuaternionKeys({Key(0.0f, Q(1, 0, 0, 0)), turned});
    data->SetScaleType(KeyType::TBC_KEY);
    AnimKey<float> swollen = Key(0.5f, 1.5f);
    swollen.continuity = -0.25f;
    data->SetScaleKeys({Key(0.0f, 1.0f), swollen});
    BlockRef<NiKeyframeController> controller(new NiKeyframeController);
    controller->SetData(data);
    return controller;
}

// Scene Root
//  +- Bip01 (0,0,10)
//  |   +- Bip01 Spine (0,0,5), animated
//  |       +- Bip01 Head (0,0,6), animated
//  |           +- Sword (1,0,0): a plain triangle
//  +- Body: a quad skinned to Spine and Head, material "Skin", base texture
//     "textures\body.dds"
BlockRef<NiNode> SkinnedModel() {
    BlockRef<NiNode> head(new NiNode);
    head->SetName("Bip01 Head");
    head->SetLocalTranslation(Float3(0, 0, 6));
    BlockRef<NiTriShapeData> blade(new NiTriShapeData);
    blade->SetVertices({Float3(0, 0, 0), Float3(0, 0, 3), Float3(0, 0.5f, 0)});
    blade->SetTriangles({Triangle(0, 1, 2)});
    BlockRef<NiTriShape> sword(new NiTriShape);
    sword->SetName("Sword");
    sword->SetLocalTranslation(Float3(1, 0, 0));
    sword->SetData(blade);
    head->AddChild(sword);
    head->AddController(HeadAnimation());
    BlockRef<NiNode> spine(new NiNode);
    spine->SetName("Bip01 Spine");
    spine->SetLocalTranslation(Float3(0, 0, 5));
    spine->AddChild(head);
    spine->AddController(SpineAnimation());
    BlockRef<NiNode> bip(new NiNode);
    bip->SetName("Bip01");
    bip->SetLocalTranslation(Float3(0, 0, 10));
    bip->AddChild(spine);

    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices({Float3(-1, 0, 12), Float3(1, 0, 12), Float3(1, 0, 20), Float3(-1, 0, 20)});
    data->SetTriangles({Triangle(0, 1, 2), Triangle(0, 2, 3)});
    data->SetNormals({Float3(0, -1, 0), Float3(0, -1, 0), Float3(0, -1, 0), Float3(0, -1, 0)});
    data->SetVertexColors({ColorRGBA{1, 0, 0, 1}, ColorRGBA{0, 1, 0, 1}, ColorRGBA{0, 0, 1, 1},
                           ColorRGBA{1, 1, 1, 0.5f}});
    data->SetUVSetCount(1);
    data->SetUVSet(0, {UVCoord{0, 0}, UVCoord{1, 0}, UVCoord{1, 1}, UVCoord{0, 0.5f}});
    BlockRef<NiTriShape> body(new NiTriShape);
    body->SetName("Body");
    body->SetData(data);

    BlockRef<NiMaterialProperty> material(new NiMaterialProperty);
    material->SetName("Skin");
    material->SetAmbientColor(ColorRGB{0.5f, 0.5f, 0.5f});
    material->SetDiffuseColor(ColorRGB{0.75f, 0.5f, 0.25f});
    material->SetSpecularColor(ColorRGB{0, 0, 0});
    material->SetGlossiness(25);
    material->SetAlpha(1);
    body->AddProperty(material);
    BlockRef<NiSourceTexture> source(new NiSourceTexture);
    source->SetName("body");
    source->SetExternalFile("textures\\body.dds", BlockRef<NiObject>());
    BlockRef<NiTexturingProperty> textures(new NiTexturingProperty);
    textures->SetTextureCount(7);
    TextureBinding base;
    base.source = source;
    textures->SetTexture(static_cast<int>(TextureSlot::BASE_MAP), base);
    body->AddProperty(textures);

    BlockRef<NiNode> root(new NiNode);
    root->SetName("Scene Root");
    root->AddChild(bip);
    root->AddChild(body);

    body->BindSkin(bip, {spine, head});
    BlockRef<NiSkinData> skin = body->GetSkinInstance()->GetSkinData();
    skin->SetBoneWeights(0, {SkinWeight{0, 0.7f}, SkinWeight{1, 1.0f}});
    skin->SetBoneWeights(1, {SkinWeight{0, 0.3f}, SkinWeight{2, 1.0f}});
    return root;
}

// The two animated nodes below Bip01 become bones (Bip01 itself sits right
// under the root, so it stays a dummy) and carry their keys: the spine on
// linear position and Bezier rotation controllers, the head on Bezier
// rotation and TCB scale ones; at time 0 every node stands where the file
// puts it. The head has no child node, so it ends in a hidden nub. The
// texture is found beside the model by its file name alone, since no folder
// "textures" is there.
const char kExpectedScene[] =
    R"(node "Bip01" dummy box=(-1,-1,-1)-(1,1,1) hidden=0 pos=(0,0,10) rot=(0,0,0,1) scl=1
  node "Bip01 Spine" bone width=1.5 height=1.5 start=(0,0,15) end=(6,0,15) z=(0,1,0) boneon=1 hidden=0 pos=(0,0,15) rot=(0,0,0,1) scl=1
    tm pos=PositionXYZ[0x2001,0x2001,0x2001] rot=0x2009 scl=0x2010
    keys pos.x LinearFloat n=2 [0:0 4800:0]
    keys pos.y LinearFloat n=2 [0:0 4800:0]
    keys pos.z LinearFloat n=2 [0:5 4800:6]
    keys rot BezierRotation n=2 flags=0x1b00 [0:(0,0,0,1) 4800:(0.6,0,0,0.8)]
    node "Bip01 Head" bone width=0.5 height=0.5 start=(0,0,21) end=(1,0,21) z=(0,1,0) boneon=1 hidden=0 pos=(0,0,21) rot=(0,0,0,1) scl=1
      tm pos=PositionXYZ[0x2007,0x2007,0x2007] rot=0x2009 scl=0x442315
      keys rot BezierRotation n=2 flags=0x1b00 [0:(0,0,0,1) 2400:(0,0,0.6,0.8)]
      keys scl TcbScale n=2 [0:(1,1,1)(0,0,0) 2400:(1.5,1.5,1.5)(0,-0.25,0)]
      node "Bip01 Head Nub" dummy box=(-1,-1,-1)-(1,1,1) hidden=1 pos=(1,0,21) rot=(0,0,0,1) scl=1
      node "Sword" mesh verts=3 tverts=0 faces=1 tvfaces=0 normals=3 colors=0 smooth=0.5235988 hidden=0 pos=(1,0,21) rot=(0,0,0,1) scl=1
        verts (0,0,0) (0,0,3) (0,0.5,0)
        normals (0,0,0) (0,0,0) (0,0,0)
        faces 0,1,2/f7/g0
        ops [setNumVerts 3; checkNormals 1; setNumVertCol 0; setNumFaces 1; setNumTVFaces 0; RemoveDegenerateFaces; RemoveIllegalFaces; AutoSmooth 0.5235988]
node "Body" mesh verts=4 tverts=4 faces=2 tvfaces=2 normals=4 colors=4 smooth=0.5235988 hidden=0 pos=(0,0,0) rot=(0,0,0,1) scl=1 mtl="Skin"
  verts (-1,0,12) (1,0,12) (1,0,20) (-1,0,20)
  tverts (0,0,0) (1,0,0) (1,-1,0) (0,-0.5,0)
  normals (0,-1,0) (0,-1,0) (0,-1,0) (0,-1,0)
  colors (1,0,0) (0,1,0) (0,0,1) (1,1,1)
  faces 0,1,2/f7/g1 0,2,3/f7/g1
  tvfaces 0,1,2 0,2,3
  ops [setNumVerts 4; setNumTVerts 4; checkNormals 1; setNumVertCol 4; setNumFaces 2; setNumTVFaces 2; RemoveDegenerateFaces; RemoveIllegalFaces; AutoSmooth 0.5235988]
  modifier Skin bones=["Bip01 Spine","Bip01 Head"] weighted=3
  weights v0=[("Bip01 Spine",0.7),("Bip01 Head",0.3)] v1=[("Bip01 Spine",1)] v2=[("Bip01 Head",1)]
material "Skin" amb=(0.5,0.5,0.5) dif=(0.75,0.5,0.25) spc=(0,0,0) shin=0.25 opac=1 selfillum=off selfamt=0 wire=0 flags=0x00100009 maplock=1
  map1 bitmap "body" file="C:\Games\A\Meshes\body.dds" filter=1 alpha=0
)";

class EndToEndTest : public PluginFixture {};

TEST_F(EndToEndTest, ASkinnedModelImportsToTheExpectedScene) {
    for (FileVersion version : {0x14000005u, 0x04000002u}) {
        SCOPED_TRACE(testing::Message() << std::hex << version);
        host::test::Reset();
        const std::string file = "C:\\Games\\A\\Meshes\\char.nif";
        MakeNif(file, SkinnedModel(), version);
        // On disk in another case than the model names it.
        WriteFile("C:\\Games\\A\\Meshes\\Body.DDS", "DDS ");

        EXPECT_EQ(Import(file), 1);
        EXPECT_EQ(host::test::DumpText(), kExpectedScene);
        const auto hold = host::test::HoldStats();
        EXPECT_EQ(hold.suspends, 1);
        EXPECT_EQ(hold.resumes, 1);
        for (INode* node : host::test::AllNodes())
            EXPECT_TRUE(host::test::CreatedWhileHoldSuspended(node)) << node->GetName();
    }
}

} // namespace
