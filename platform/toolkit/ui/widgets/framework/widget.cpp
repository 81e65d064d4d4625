#include "platform/toolkit/ui/widgets/framework/widget.h"

#include <typeinfo>

#include "platform/toolkit/ui/rendering/type_name.h"

namespace korvel::toolkit::ui {

Widget::~Widget() = default;

std::string Widget::typeName() const { return shortTypeName(typeid(*this)); }

std::string Widget::describe() const {
  std::string out = typeName();
  if (_key) out += " [" + _key->describe() + "]";
  return out;
}

bool Widget::canUpdate(const Widget& oldWidget, const Widget& newWidget) {
  return typeid(oldWidget) == typeid(newWidget) && keysEqual(oldWidget.key(), newWidget.key());
}

}  // namespace korvel::toolkit::ui
