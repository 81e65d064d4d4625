#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"

namespace korvel::toolkit::ui {

void ScrollNotification::visitAncestor(Element& ancestor) {
  if (dynamic_cast<const ScrollNotificationBoundary*>(ancestor.widget().get()) != nullptr) ++depth;
}

}  // namespace korvel::toolkit::ui
