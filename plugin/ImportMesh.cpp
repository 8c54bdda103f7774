// Triangle shapes and strips as host mesh nodes.
#include "plugin/HostTransform.h"
#include "plugin/NifImporter.h"
#include "plugin/ScenePath.h"

#include "blocks/scene/NiTexturingProperty.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiTriStripsData.h"

#include <set>

using namespace Vornik;

namespace {

constexpr double kPi = 3.1415927410125732;

// The UV set the shape's base texture is drawn with; set 0 without a base
// texture, and for a set the data does not hold. A detail or dark map may
// use another set, but the host mesh keeps one channel, and it belongs to
// the texture the material shows.
uint32_t BaseUVSet(const NiAVObject& shape, int uvSets) {
    const auto textures = FindPathProperty<NiTexturingProperty>(shape);
    const int base = static_cast<int>(TextureSlot::BASE_MAP);
    if (!textures || !textures->HasTexture(base)) return 0;
    const uint32_t set = textures->GetTexture(base).textureSet;
    return set < static_cast<uint32_t>(uvSets) ? set : 0;
}

// The placement is the shape's whole world transform, its own scale and the
// root's transform included; the node keeps it when it is linked.
void BuildMesh(NifImporter& importer, ImpNode* importNode, TriObject* object,
               const HostPlacement& placement, const NiAVObject& shape,
               const BlockRef<NiTriBasedGeomData>& data) {
    importNode->SetTransform(0, placement.Matrix());
    Mesh& mesh = object->GetMesh();

    const std::vector<Float3> vertices = data->GetVertices();
    const int numVerts = static_cast<int>(vertices.size());
    mesh.setNumVerts(numVerts, 0, 1);
    for (int i = 0; i < numVerts; ++i)
        mesh.verts[i] = Point3(vertices[i].x, vertices[i].y, vertices[i].z);

    const int uvSets = data->GetUVSetCount();
    if (uvSets > 0) {
        const std::vector<UVCoord> uvs = data->GetUVSet(BaseUVSet(shape, uvSets));
        const int m = static_cast<int>(uvs.size());
        mesh.setNumTVerts(m, 0);
        for (int j = 0; j < m; ++j)
            mesh.tVerts[j] = UVVert(uvs[j].u, importer.FlipUVTextures ? -uvs[j].v : uvs[j].v, 0);
    }

    mesh.checkNormals(1);
    // A damaged file can hold more normals than vertices; the host has
    // room for one per vertex only.
    const std::vector<Float3> normals = data->GetNormals();
    for (int i = 0; i < static_cast<int>(normals.size()) && i < numVerts; ++i)
        mesh.setNormal(i, Point3(normals[i].x, normals[i].y, normals[i].z));

    const std::vector<ColorRGBA> colors = data->GetVertexColors();
    const int numColors = static_cast<int>(colors.size());
    mesh.setNumVertCol(numColors, 0);
    for (int i = 0; i < numColors; ++i)
        mesh.vertCol[i] = VertColor(colors[i].r, colors[i].g, colors[i].b);
}

void BuildFaces(Mesh& mesh, const std::vector<Triangle>& triangles) {
    const int n = static_cast<int>(triangles.size());
    mesh.setNumFaces(n, 0, 1);
    // Texture faces would name texture vertices that a shape without
    // texture coordinates does not have.
    const bool textured = mesh.getNumTVerts() > 0;
    mesh.setNumTVFaces(textured ? n : 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const Triangle& t = triangles[i];
        Face& face = mesh.faces[i];
        face.flags &= ~FACE_HIDDEN;
        face.setVerts(t.index0, t.index1, t.index2);
        face.setEdgeVisFlags(1, 1, 1);
        if (textured) mesh.tvFace[i].setTVerts(t.index0, t.index1, t.index2);
    }
}

// One shape (DataClass NiTriShapeData) or strips block (NiTriStripsData).
template <class DataClass>
bool ImportGeometry(NifImporter& importer, const BlockRef<NiTriBasedGeom>& shape) {
    // Where the file puts the shape; a damaged file whose parent links lead
    // back into themselves gives it no place, and the library says so
    // before anything is made for it.
    const Mat44 world = shape->GetWorldTransform();
    ImpNode* importNode = importer.ImportInterface->CreateNode();
    if (!importNode) return false;
    TriObject* object = CreateNewTriObject();
    if (!object) return false;
    importNode->Reference(object);
    importNode->SetName(shape->GetName().c_str());
    INode* node = importNode->GetINode();
    if (!node) return false;

    importer.ImportMaterial(importNode, shape);

    const BlockRef<DataClass> data = CastBlock<DataClass>(shape->GetData());
    if (!data) return false;
    const HostPlacement placement = HostPlacementOf(world);
    BuildMesh(importer, importNode, object, placement, *shape, data);
    Mesh& mesh = object->GetMesh();
    BuildFaces(mesh, data->GetTriangles());
    if (importer.RemoveDegenerateFaces) mesh.RemoveDegenerateFaces();
    if (importer.RemoveIllegalFaces) mesh.RemoveIllegalFaces();
    if (importer.EnableSkinSupport) importer.ImportSkin(importNode, shape);

    importer.ImportInterface->AddNodeToScene(importNode);
    // Under the parent block's own host node, whatever its name, keeping
    // the world placement; a shape right under a root stays at the top.
    if (INode* parent = importer.FindHostNode(shape->GetParent())) parent->AttachChild(node, 1);
    importer.BindHostNode(shape.Get(), node);
    FitHostNode(node, placement);
    // A scale of 0 no host node holds: the vertices take it.
    BakeResidualTransform(node, mesh, world);
    node->Hide(HiddenOnPath(*shape) ? 1 : 0);

    if (importer.EnableAutoSmooth)
        if (TriObject* tri = FindTriObject(node->GetObjectRef()))
            tri->GetMesh().AutoSmooth(static_cast<float>(importer.AutoSmoothAngle * kPi / 180.0), 0,
                                      0);
    return true;
}

bool ImportTriShape(NifImporter& importer, const BlockRef<NiTriShape>& shape) {
    return ImportGeometry<NiTriShapeData>(importer, shape);
}

bool ImportTriStrips(NifImporter& importer, const BlockRef<NiTriStrips>& strips) {
    return ImportGeometry<NiTriStripsData>(importer, strips);
}

// One walk over a tree; a node is walked at most once, so that a damaged
// file whose node is its own descendant ends.
class ShapeWalk {
public:
    explicit ShapeWalk(NifImporter& importer) : importer(importer) {}

    bool Node(const BlockRef<NiNode>& node) {
        if (!node || !visited.insert(node.Get()).second) return true;
        // A failure ends this node's walk only: shapes made stay, and the
        // caller goes on with its next child.
        try {
            const std::vector<BlockRef<NiAVObject>> kids = node->GetChildren();
            for (const auto& shape : CastBlocks<NiTriShape>(kids))
                ImportTriShape(importer, shape);
            for (const auto& strips : CastBlocks<NiTriStrips>(kids))
                ImportTriStrips(importer, strips);
            for (const auto& child : CastBlocks<NiNode>(kids))
                Node(child);
            return true;
        } catch (std::exception&) {
            return false;
        } catch (...) {
            return false;
        }
    }

private:
    NifImporter& importer;
    std::set<const NiObject*> visited;
};

} // namespace

bool NifImporter::ImportShapeTree(const BlockRef<NiNode>& node) {
    return ShapeWalk(*this).Node(node);
}

bool NifImporter::ImportRootShapes(const BlockRef<NiObject>& root) {
    if (const BlockRef<NiNode> node = CastBlock<NiNode>(root)) return ImportShapeTree(node);
    // A root that is itself a shape is one mesh at the top of the scene.
    try {
        if (const auto shape = CastBlock<NiTriShape>(root))
            ImportTriShape(*this, shape);
        else if (const auto strips = CastBlock<NiTriStrips>(root))
            ImportTriStrips(*this, strips);
        return true;
    } catch (std::exception&) {
        return false;
    } catch (...) {
        return false;
    }
}
