#include "platform/toolkit/ui/widgets/focus/actions.h"

#include "platform/toolkit/ui/rendering/type_name.h"

namespace korvel::toolkit::ui {

std::string Intent::typeName() const { return shortTypeName(typeid(*this)); }

WidgetPtr Actions::build(BuildContext&) const { return props.child; }

Action* Actions::actionFor(const Intent& intent) const {
  const std::type_index type(typeid(intent));
  for (const ActionPtr& action : props.actions) {
    if (action && action->intentType() == type) return action.get();
  }
  return nullptr;
}

Action* Actions::find(BuildContext& context, const Intent& intent) {
  const auto lookIn = [&](const Widget* widget) -> Action* {
    const auto* actions = dynamic_cast<const Actions*>(widget);
    return actions ? actions->actionFor(intent) : nullptr;
  };
  if (Action* own = lookIn(context.widget().get())) return own;
  Action* found = nullptr;
  context.visitAncestorElements([&](Element& ancestor) {
    found = lookIn(ancestor.widget().get());
    return found == nullptr;
  });
  return found;
}

bool Actions::maybeInvoke(BuildContext& context, const Intent& intent) {
  Action* action = find(context, intent);
  if (action == nullptr || !action->isEnabled(intent)) return false;
  action->invoke(intent);
  return true;
}

}  // namespace korvel::toolkit::ui
