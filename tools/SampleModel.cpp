/*
 * Builds a small scene in memory and writes it out as a model file with two one-pixel textures
 * beside it. SampleScene() puts a turned and scaled crate next to a skinned body whose bones carry
 * keys of several kinds, with rotation, translation and scale all present. The helpers above it
 * each make one kind of block. WriteSampleModel() is the one entry point and returns the path of
 * the model.
 */
#include "SampleModel.h"

#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "core/NifFile.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

using namespace Vornik;

namespace {

constexpr FileVersion kSampleVersion = 0x14000005; // 20.0.0.5

BlockRef<NiNode> Node(const std::string& name, Float3 translation) {
    BlockRef<NiNode> node(new NiNode);
    node->SetName(name);
    node->SetLocalTranslation(translation);
    return node;
}

template <class T> AnimKey<T> Key(float time, T value) {
    // Only the time and the value are set; whatever else AnimKey holds for Bezier or TCB keys
    // keeps its default.
    AnimKey<T> key;
    key.time = time;
    key.data = value;
    return key;
}

// A turn of `degrees` about the axis (given of unit length).
Quaternion Turn(float degrees, float x, float y, float z) {
    // A quaternion holds half the angle, hence 360 and not 180. For 30 degrees about x, half is
    // 0.2618, so w is 0.9659 and x is 0.2588.
    const float half = degrees * 3.14159265f / 360.0f;
    Quaternion q;
    q.w = std::cos(half);
    q.x = x * std::sin(half);
    q.y = y * std::sin(half);
    q.z = z * std::sin(half);
    return q;
}

// Keyframe data through a transform controller and its interpolator, as
// files of this version animate.
void Animate(const BlockRef<NiNode>& node, const BlockRef<NiTransformData>& data) {
    BlockRef<NiTransformInterpolator> interpolator(new NiTransformInterpolator);
    // Copies the node's translation as it stands now, so the node has to be placed before Animate
    // is called.
    interpolator->SetTranslation(node->GetLocalTranslation());
    interpolator->SetScale(1.0f);
    interpolator->SetData(data);
    BlockRef<NiTransformController> controller(new NiTransformController);
    controller->SetInterpolator(interpolator);
    node->AddController(controller);
}

BlockRef<NiMaterialProperty> Material(const std::string& name, ColorRGB diffuse) {
    BlockRef<NiMaterialProperty> material(new NiMaterialProperty);
    material->SetName(name);
    material->SetAmbientColor(ColorRGB{0.5f, 0.5f, 0.5f});
    material->SetDiffuseColor(diffuse);
    material->SetSpecularColor(ColorRGB{0.1f, 0.1f, 0.1f});
    material->SetGlossiness(20);
    material->SetAlpha(1);
    return material;
}

BlockRef<NiTexturingProperty> BaseTexture(const std::string& name, const std::string& file) {
    BlockRef<NiSourceTexture> source(new NiSourceTexture);
    source->SetName(name);
    source->SetExternalFile(file, BlockRef<NiObject>());
    BlockRef<NiTexturingProperty> textures(new NiTexturingProperty);
    textures->SetTextureCount(7);
    TextureBinding base;
    base.source = source;
    textures->SetTexture(static_cast<int>(TextureSlot::BASE_MAP), base);
    return textures;
}

BlockRef<NiTriShape> Shape(const std::string& name, const BlockRef<NiTriShapeData>& data) {
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetName(name);
    shape->SetData(data);
    return shape;
}

// A box of side 10 on its base, its corners' normals pointing out.
BlockRef<NiTriShape> Crate() {
    std::vector<Float3> corners, normals;
    std::vector<UVCoord> uvs;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: bit 0 the x side, bit 1 the y side, bit 2 the height.
        // Corner 5 is (5, -5, 10). The triangles below rely on this numbering.
        const float x = i & 1 ? 5.0f : -5.0f, y = i & 2 ? 5.0f : -5.0f, z = i & 4 ? 10.0f : 0.0f;
        corners.emplace_back(x, y, z);
        const float n = 1.0f / std::sqrt(3.0f);
        // The base lies at z 0, which is not above 0, so its normals point down. Three parts of
        // 1/sqrt(3), about 0.577, make a unit vector.
        normals.emplace_back(x > 0 ? n : -n, y > 0 ? n : -n, z > 0 ? n : -n);
        // u follows x and v follows the height, so the whole picture shows on the two sides facing
        // along y.
        uvs.push_back(UVCoord{i & 1 ? 1.0f : 0.0f, i & 4 ? 1.0f : 0.0f});
    }
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices(corners);
    data->SetNormals(normals);
    data->SetUVSetCount(1);
    data->SetUVSet(0, uvs);
    // Two triangles a side, wound counter-clockwise seen from outside. In the first, 0, 2, 1 on
    // the base, the edges (0, 10, 0) and (10, 0, 0) cross to a vector along -z.
    data->SetTriangles({Triangle(0, 2, 1), Triangle(1, 2, 3), Triangle(4, 5, 6), Triangle(5, 7, 6),
                        Triangle(0, 1, 4), Triangle(1, 5, 4), Triangle(2, 6, 3), Triangle(3, 6, 7),
                        Triangle(0, 4, 2), Triangle(2, 4, 6), Triangle(1, 3, 5),
                        Triangle(3, 7, 5)});
    BlockRef<NiTriShape> crate = Shape("Crate", data);
    crate->AddProperty(Material("Wood", ColorRGB{0.6f, 0.4f, 0.2f}));
    crate->AddProperty(BaseTexture("crate", "textures\\crate.dds"));
    return crate;
}

// A strip of three rows from the hips (z 0) up to the head (z 18).
BlockRef<NiTriShape> Body() {
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    // The rows lie at the heights of the bones in SampleScene(): 0 for Bip01, 10 for the spine and
    // 10 + 8 = 18 for the head.
    data->SetVertices({Float3(-2, 0, 0), Float3(2, 0, 0), Float3(-2, 0, 10), Float3(2, 0, 10),
                       Float3(-2, 0, 18), Float3(2, 0, 18)});
    data->SetNormals(std::vector<Float3>(6, Float3(0, -1, 0)));
    data->SetVertexColors({ColorRGBA{1, 0.8f, 0.6f, 1}, ColorRGBA{1, 0.8f, 0.6f, 1},
                           ColorRGBA{0.9f, 0.7f, 0.5f, 1}, ColorRGBA{0.9f, 0.7f, 0.5f, 1},
                           ColorRGBA{1, 1, 1, 1}, ColorRGBA{1, 1, 1, 1}});
    data->SetUVSetCount(1);
    data->SetUVSet(0, {UVCoord{0, 0}, UVCoord{1, 0}, UVCoord{0, 0.5f}, UVCoord{1, 0.5f},
                       UVCoord{0, 1}, UVCoord{1, 1}});
    // Wound so that the faces look along -y, as the normals do.
    data->SetTriangles(
        {Triangle(0, 1, 3), Triangle(0, 3, 2), Triangle(2, 3, 5), Triangle(2, 5, 4)});
    BlockRef<NiTriShape> body = Shape("Body", data);
    body->AddProperty(Material("Skin", ColorRGB{0.9f, 0.7f, 0.6f}));
    body->AddProperty(BaseTexture("body", "textures\\body.dds"));
    return body;
}

BlockRef<NiNode> SampleScene() {
    BlockRef<NiNode> root = Node("Scene Root", Float3(0, 0, 0));

    BlockRef<NiNode> stack = Node("Crate Stack", Float3(30, 0, 0));
    // A sixth of pi is 30 degrees.
    const float c = std::cos(3.14159265f / 6), s = std::sin(3.14159265f / 6);
    stack->SetLocalRotation(Mat33(c, s, 0, -s, c, 0, 0, 0, 1));
    stack->SetLocalScale(2.0f);
    BlockRef<NiTriShape> crate = Crate();
    // The stack's scale of 2 applies to this offset too: its length of 7.07 becomes 14.14 from the
    // stack's origin. An importer that loses the parent's scale or rotation puts the crate visibly
    // elsewhere.
    crate->SetLocalTranslation(Float3(5, 5, 0));
    stack->AddChild(crate);
    root->AddChild(stack);

    BlockRef<NiNode> bip = Node("Bip01", Float3(0, 0, 0));
    BlockRef<NiNode> spine = Node("Bip01 Spine", Float3(0, 0, 10));
    BlockRef<NiNode> head = Node("Bip01 Head", Float3(0, 0, 8));
    spine->AddChild(head);
    bip->AddChild(spine);
    root->AddChild(bip);

    // The spine bends forward over one second with Bezier rotation keys and
    // sinks a little with linear translation keys; the head turns with TCB
    // rotation keys and swells with linear scale keys.
    BlockRef<NiTransformData> bend(new NiTransformData);
    bend->SetRotationType(KeyType::QUADRATIC_KEY);
    // The keys at time 0 repeat the pose the spine is built with, no turn and (0, 0, 10), so the
    // animation starts from the rest pose.
    bend->SetQuaternionKeys({Key(0.0f, Turn(0, 1, 0, 0)), Key(1.0f, Turn(30, 1, 0, 0))});
    bend->SetTranslationType(KeyType::LINEAR_KEY);
    bend->SetTranslationKeys({Key(0.0f, Float3(0, 0, 10)), Key(1.0f, Float3(0, 0, 9))});
    Animate(spine, bend);
    BlockRef<NiTransformData> turn(new NiTransformData);
    turn->SetRotationType(KeyType::TBC_KEY);
    // The head turns 45 degrees and back again within the second. It has no translation keys, so
    // its place above the spine comes from the node.
    turn->SetQuaternionKeys(
        {Key(0.0f, Turn(0, 0, 0, 1)), Key(0.5f, Turn(45, 0, 0, 1)), Key(1.0f, Turn(0, 0, 0, 1))});
    turn->SetScaleType(KeyType::LINEAR_KEY);
    turn->SetScaleKeys({Key(0.0f, 1.0f), Key(1.0f, 1.25f)});
    Animate(head, turn);

    BlockRef<NiTriShape> body = Body();
    root->AddChild(body);
    // The order of this list gives the bone numbers used for the weights below: 0 is Bip01, 1 the
    // spine, 2 the head. The skin data is fetched through the skin instance, so the binding comes
    // first.
    body->BindSkin(root, {bip, spine, head});
    BlockRef<NiSkinData> skin = body->GetSkinInstance()->GetSkinData();
    // The weights of each vertex add up to 1 over the bones: vertices 0 and 1 hang on Bip01 alone,
    // 2 and 3 take 0.5 + 0.5, and 4 and 5 take 0.3 + 0.7.
    skin->SetBoneWeights(
        0, {SkinWeight{0, 1.0f}, SkinWeight{1, 1.0f}, SkinWeight{2, 0.5f}, SkinWeight{3, 0.5f}});
    skin->SetBoneWeights(
        1, {SkinWeight{2, 0.5f}, SkinWeight{3, 0.5f}, SkinWeight{4, 0.3f}, SkinWeight{5, 0.3f}});
    skin->SetBoneWeights(2, {SkinWeight{4, 0.7f}, SkinWeight{5, 0.7f}});
    return root;
}

// A 1x1 uncompressed DDS image of the colour (B, G, R, A bytes).
std::string TinyDds(uint8_t b, uint8_t g, uint8_t r) {
    std::string bytes = "DDS ";
    // Writes the low byte first whatever the machine's own order: 0x100F becomes 0F 10 00 00.
    auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The size counts the 31 numbers written from here to the pixel, this one included: 31 * 4 =
    // 124. Adding or dropping one would shift the pixel.
    u32(124);    // header size
    u32(0x100F); // caps, height, width, pitch, pixel format
    u32(1);      // height
    u32(1);      // width
    u32(4);      // pitch
    u32(0);      // depth
    u32(0);      // mipmaps
    for (int i = 0; i < 11; ++i)
        u32(0);
    u32(32);   // pixel format size
    u32(0x41); // RGB with alpha
    u32(0);    // no four-character code
    u32(32);   // bits per pixel
    // Masks for red, green, blue and alpha. Read low byte first, red is the third byte, which is
    // why the pixel is written as B, G, R, A.
    u32(0x00FF0000);
    u32(0x0000FF00);
    u32(0x000000FF);
    u32(0xFF000000);
    u32(0x1000); // a texture
    for (int i = 0; i < 4; ++i)
        u32(0);
    bytes += static_cast<char>(b);
    bytes += static_cast<char>(g);
    bytes += static_cast<char>(r);
    bytes += static_cast<char>(0xFF);
    return bytes;
}

} // namespace

std::string WriteSampleModel(const std::string& folder) {
    const std::filesystem::path dir(folder);
    const std::string model = (dir / "sample.nif").string();
    WriteModelFile(model, SampleScene(), kSampleVersion, 0);
    // The names differ from those in the model, which asks for textures\crate.dds and
    // textures\body.dds. To find these files a lookup has to drop the folder and ignore case. The
    // colours match the diffuse colours of the materials: 0x99, 0x66, 0x33 over 255 is 0.6, 0.4,
    // 0.2, passed here as blue, green, red.
    WriteFileBytes((dir / "CRATE.dds").string(), TinyDds(0x33, 0x66, 0x99));
    WriteFileBytes((dir / "Body.DDS").string(), TinyDds(0x99, 0xB3, 0xE6));
    return model;
}
