#pragma once

// NotificationsPage (route name "Notifications Page"): which notifications the app may send
// the signed-in user. Takes no arguments; the settings page opens it.
//
//   MyNavigator::pushToRight(context, NotificationsPage::kRouteName, NotificationsPage::create({}));
//
// Top to bottom: the free plan's banner (while a free tunnel runs or the settings break the
// free plan's condition), the master and e-mail switches, the permission the desktop's
// notification service gives with a button to ask for it, the four reminder categories, the
// reminder frequency, quiet hours, a test notification, how many reminders are planned, a
// note on the languages of e-mails, and a red line when a save failed.
//
// Every change is saved at once through NotificationSettingsStore; there is no save button.
// A change that breaks the free plan's condition while a free service's tunnel runs releases
// the free session. Loads, changes and permission requests each start a new generation: only
// the newest one applies its result, and only while the account it began for is current. An
// account change resets the page to loading and loads the new account's settings; a save
// made elsewhere reloads it (unless a save of its own is under way).

#include <memory>

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct NotificationsPageProps {
  toolkit::ui::KeyRef key;
};

class NotificationsPage final
    : public toolkit::ui::PropsWidget<NotificationsPage, toolkit::ui::StatefulWidget, NotificationsPageProps> {
 public:
  static constexpr const char* kRouteName = "Notifications Page";
  // The screen its notices are reported for.
  static constexpr const char* kScreen = "NotificationsPage";

  // Element keys of its controls; a category's and a frequency's end with the name.
  static constexpr const char* kMasterKey = "notifications-master";
  static constexpr const char* kEmailKey = "notifications-email";
  // Both permission buttons (ask, and open the system settings).
  static constexpr const char* kPermissionRequestKey = "notifications-permission-request";
  static constexpr const char* kCategoryKeyPrefix = "notifications-cat-";
  static constexpr const char* kFrequencyKeyPrefix = "notifications-frequency-";
  static constexpr const char* kQuietHoursKey = "notifications-quiet-hours";
  static constexpr const char* kSendTestKey = "notifications-send-test";
  static constexpr const char* kFreeBannerKey = "notifications-free-condition-banner";
  static constexpr const char* kEnableAllForFreeKey = "notifications-enable-all-for-free";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
