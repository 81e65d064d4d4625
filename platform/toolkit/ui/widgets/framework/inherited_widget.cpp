#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"

#include <vector>

namespace korvel::toolkit::ui {

ElementPtr InheritedWidget::createElement() const { return std::make_shared<InheritedElement>(shared_from_this()); }

InheritedElement::~InheritedElement() = default;

void InheritedElement::updated(const ProxyWidget& oldWidget) {
  const auto& current = static_cast<const InheritedWidget&>(*widget());
  if (!current.updateShouldNotify(static_cast<const InheritedWidget&>(oldWidget))) return;
  // A copy: a dependent may stop depending while it is told.
  const std::vector<Element*> dependents(_dependents.begin(), _dependents.end());
  for (Element* dependent : dependents) {
    if (_dependents.count(dependent) != 0) dependent->didChangeDependencies();
  }
}

void InheritedElement::updateInheritance() {
  Element* up = parent();
  auto map = up != nullptr && up->_inheritedElements ? InheritedMap(*up->_inheritedElements) : InheritedMap();
  map[std::type_index(typeid(*widget()))] = this;
  _inheritedElements = std::make_shared<const InheritedMap>(std::move(map));
}

}  // namespace korvel::toolkit::ui
