#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"

namespace korvel::toolkit::ui {

WidgetPtr KeyedSubtree::wrap(WidgetPtr child, int index) {
  KeyRef key = child && child->key() ? child->key() : ValueKey<int>::make(index);
  return create({.key = std::move(key), .child = std::move(child)});
}

WidgetPtr KeyedSubtree::build(BuildContext&) const { return props.child; }

}  // namespace korvel::toolkit::ui
