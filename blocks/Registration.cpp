// Every block class the library has, entered into the registry on its first
// use. Each block family enters its own classes.
#include "core/Registry.h"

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

void RegisterBlockClasses(BlockRegistrar& r) {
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
