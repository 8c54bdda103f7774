// The classes of this family, entered into the block registry.
#include "blocks/collision/CollisionObjects.h"
#include "blocks/collision/Constraints.h"
#include "blocks/collision/ConvexShapes.h"
#include "blocks/collision/NiCollisionData.h"
#include "blocks/collision/NiCollisionObject.h"
#include "blocks/collision/PhysicsBases.h"
#include "blocks/collision/ShapeCollections.h"
#include "blocks/collision/bhkRigidBody.h"
#include "core/Registry.h"

namespace Vornik {

// Enters the collision classes group by group, each base of this family ahead of the classes
// derived from it. NiCollisionData derives from NiObject and not from NiCollisionObject, so it
// stands before that base.
void RegisterCollisionBlocks(BlockRegistrar& r) {
    r.Add<NiCollisionData>();
    r.Abstract<NiCollisionObject>();
    r.Add<bhkCollisionObject>();
    r.Add<bhkSPCollisionObject>();
    r.Add<bhkBlendCollisionObject>();
    r.Add<RootCollisionNode>();
    r.Add<bhkBlendController>();

    r.Abstract<bhkRefObject>();
    r.Abstract<bhkSerializable>();
    r.Abstract<bhkShape>();
    r.Abstract<bhkWorldObject>();
    r.Abstract<bhkEntity>();
    r.Add<bhkRigidBody>();
    r.Add<bhkRigidBodyT>();
    r.Add<bhkSimpleShapePhantom>();

    r.Abstract<bhkSphereRepShape>();
    r.Abstract<bhkConvexShape>();
    r.Add<bhkBoxShape>();
    r.Add<bhkCapsuleShape>();
    r.Add<bhkSphereShape>();
    r.Add<bhkMultiSphereShape>();
    r.Add<bhkConvexVerticesShape>();
    // Both a block in its own right and the base of the next class, so it takes Add where the pure
    // bases take Abstract.
    r.Add<bhkTransformShape>();
    r.Add<bhkConvexTransformShape>();

    r.Abstract<AbhkShapeCollection>();
    r.Add<bhkListShape>();
    r.Add<bhkMoppBvTreeShape>();
    // Derives from bhkSphereRepShape, entered in the group above, and not from
    // AbhkShapeCollection.
    r.Add<bhkNiTriStripsShape>();
    r.Add<bhkPackedNiTriStripsShape>();
    r.Add<hkPackedNiTriStripsData>();

    r.Abstract<AbhkConstraint>();
    // Abstract although it holds the ragdoll record; bhkRagdollConstraint is the concrete class
    // over it.
    r.Abstract<AbhkRagdollConstraint>();
    r.Add<bhkRagdollConstraint>();
    r.Add<bhkHingeConstraint>();
    r.Add<bhkLimitedHingeConstraint>();
    r.Add<bhkMalleableConstraint>();
    r.Add<bhkPrismaticConstraint>();
    r.Add<bhkStiffSpringConstraint>();
}

} // namespace Vornik
