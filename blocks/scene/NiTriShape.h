// A triangle geometry node whose data is a triangle list (NiTriShapeData).
#pragma once

#include "blocks/scene/NiTriBasedGeom.h"

namespace Vornik {

class NiTriShape : public NiTriBasedGeom {
    VORNIK_BLOCK(NiTriShape, NiTriBasedGeom)
};

} // namespace Vornik
