#include "platform/toolkit/ui/widgets/notification/notification.h"

namespace korvel::toolkit::ui {

void Notification::dispatch(BuildContext& target) {
  target.visitAncestorElements([this](Element& ancestor) {
    visitAncestor(ancestor);
    const auto* listener = dynamic_cast<const NotificationListenerBase*>(ancestor.widget().get());
    return listener == nullptr || !listener->handleNotification(*this);
  });
}

}  // namespace korvel::toolkit::ui
