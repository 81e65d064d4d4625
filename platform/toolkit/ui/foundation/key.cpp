#include "platform/toolkit/ui/foundation/key.h"

#include <ostream>

namespace korvel::toolkit::ui {

std::size_t Key::hash() const {
  // Mix the type in so that equal contents of different key types rarely collide.
  const std::size_t type = std::type_index(typeid(*this)).hash_code();
  const std::size_t contents = hashContents();
  return contents ^ (type + 0x9e3779b97f4a7c15ULL + (contents << 6) + (contents >> 2));
}

std::ostream& operator<<(std::ostream& out, const Key& k) { return out << k.describe(); }

std::string UniqueKey::describe() const {
  std::ostringstream out;
  out << "UniqueKey(" << static_cast<const void*>(this) << ")";
  return out.str();
}

std::string ObjectKey::describe() const {
  std::ostringstream out;
  out << "ObjectKey(" << _object.get() << ")";
  return out.str();
}

}  // namespace korvel::toolkit::ui
