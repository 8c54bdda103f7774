// Every block class the library has, entered into the registry on its first
// use. Each block family enters its own classes.
#include "core/Registry.h"

#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiNode.h"

namespace Vornik {

void RegisterSceneBaseBlocks(BlockRegistrar& r);
void RegisterSceneEffectBlocks(BlockRegistrar& r);
void RegisterGeometryBlocks(BlockRegistrar& r);
void RegisterTextureBlocks(BlockRegistrar& r);
void RegisterAnimationBlocks(BlockRegistrar& r);
void RegisterAnimControllerBlocks(BlockRegistrar& r);
void RegisterAnimSequenceBlocks(BlockRegistrar& r);
void RegisterAnimPropertyBlocks(BlockRegistrar& r);
void RegisterParticleSystemBlocks(BlockRegistrar& r);
void RegisterParticleBlocks(BlockRegistrar& r);
void RegisterCollisionBlocks(BlockRegistrar& r);

namespace {
NiObject* ParentOf(NiObject* block) { return static_cast<NiAVObject*>(block)->GetParentPointer(); }
} // namespace

void RegisterBlockClasses(BlockRegistrar& r) {
    r.SetSceneGraph({&NiAVObject::TYPE, &ParentOf});
    RegisterSceneBaseBlocks(r);
    RegisterSceneEffectBlocks(r);
    RegisterGeometryBlocks(r);
    RegisterTextureBlocks(r);
    RegisterAnimationBlocks(r);
    RegisterAnimControllerBlocks(r);
    RegisterAnimSequenceBlocks(r);
    RegisterAnimPropertyBlocks(r);
    RegisterParticleBlocks(r);
    RegisterParticleSystemBlocks(r);
    RegisterCollisionBlocks(r);
}

} // namespace Vornik
