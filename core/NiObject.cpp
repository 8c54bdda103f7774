#include "core/NiObject.h"

#include <sstream>

namespace Vornik {

const ObjectType NiObject::TYPE("NiObject", nullptr);

bool ObjectType::DerivesFrom(const ObjectType& other) const {
    for (const ObjectType* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void NiObject::Read(InStream&, LinkStack&, FileVersion, UserVersion) {}
void NiObject::Write(OutStream&, const LinkMap&, FileVersion, UserVersion) {}
void NiObject::ResolveLinks(const ObjectList&, LinkStack&, FileVersion, UserVersion) {}
std::string NiObject::AsText(bool) { return std::string(); }
std::list<BlockRef<NiObject>> NiObject::OwnedLinks() { return {}; }

std::string NiObject::IdText() const {
    std::ostringstream os;
    os << static_cast<const void*>(this) << "(" << TypeObject().Name() << ")";
    return os.str();
}

} // namespace Vornik
