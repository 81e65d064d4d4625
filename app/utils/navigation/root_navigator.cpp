#include "app/utils/navigation/root_navigator.h"

namespace korvel::app {

const toolkit::ui::GlobalKeyRef& rootNavigatorKey() {
  static const auto* key = new toolkit::ui::GlobalKeyRef(toolkit::ui::GlobalKey::make("root navigator"));
  return *key;
}

}  // namespace korvel::app
