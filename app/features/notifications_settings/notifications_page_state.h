#pragma once

// The state of NotificationsPage, shared by the page's files: the lifecycle, the ownership
// of results and the error record (notifications_page_state.cpp), the operations that load,
// save, ask and send (notifications_page_operations.cpp) and what it draws
// (notifications_page_view.cpp).
//
// Every operation is a coroutine taking the state by value; after each wait it first asks
// whether it still owns its result: the page is shown, the account scope it captured is
// current and no newer load, change or permission request started since (the generation).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/notifications_settings/notifications_page.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/scope/notice_origin.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/notifications/settings/notification_settings.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app::notifications_page {

// The page's route as an operation captured it: none when the page is shown outside a route.
struct CapturedRoute {
  bool present = false;
  std::weak_ptr<toolkit::ui::Route> route;

  // On top of its navigator, or there was none.
  bool isCurrent() const;
};

// What the red line under the list was raised for.
struct ErrorRecord {
  std::string reason;
  // New for each error: the shown notice's identity.
  std::string token;
  NoticeOrigin origin;
  CapturedRoute route;
};

class NotificationsPageState final : public toolkit::ui::State<NotificationsPage> {
 public:
  using Self = std::shared_ptr<NotificationsPageState>;

  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  Self self() { return std::static_pointer_cast<NotificationsPageState>(shared_from_this()); }

  // ---- page state
  bool _loading = true;
  NotificationSettings _settings;
  NotificationPermission _permission = NotificationPermission::unknown;
  bool _saving = false;
  std::optional<std::string> _errorText;
  std::optional<ErrorRecord> _errorRecord;
  int _generation = 0;
  // A paid purchase lifted the free plan's conditions for this account (the free tier's
  // "free_unlocked_by_paid"): its free sessions need no notifications.
  bool _freeUnlockedByPaid = false;

  // ---- operations (notifications_page_operations.cpp)
  void _load();
  void _update(NotificationSettings settings);
  void _requestPermission();
  void _openSystemSettings();
  void _sendTest();
  // The banner's button: everything the free plan needs on, then the permission asked for
  // when it is not granted.
  void _enableAllForFree();

  static toolkit::async::Task<> _performLoad(Self self);
  static toolkit::async::Task<> _performUpdate(Self self, NotificationSettings settings);
  static toolkit::async::Task<> _performRequestPermission(Self self);
  static toolkit::async::Task<> _performOpenSystemSettings(Self self);
  static toolkit::async::Task<> _performSendTest(Self self);
  static toolkit::async::Task<> _performEnableAllForFree(Self self);

  // ---- ownership and errors (notifications_page_state.cpp)
  bool _owns(const ReminderAccountScope& scope, int generation) const;
  // The red "unexpected_error" line, reported as an inline notice with `reason`.
  void _saveError(NoticeOrigin origin, CapturedRoute route, std::string reason);
  void _onAccountChanged();
  void _onSettingsChangedElsewhere();
  // The page's route now.
  CapturedRoute _captureRoute() const;
  // The key translated in the page's language.
  std::string _text(const std::string& key) const;
  // A free service's tunnel runs under the free plan's condition, or the settings break it.
  bool _showFreeConditionBanner() const;
  // The id of the service whose tunnel runs begins with "free:".
  static bool _freeTunnelRunning();
  // A free service's tunnel runs and the account's free plan asks for notifications.
  bool _freeConditionHolds() const;
  // The banner's look: the settings meet the free plan's condition and the desktop does not
  // refuse notifications (not asked yet counts as met).
  static bool _freeConditionMet(const NotificationSettings& settings, NotificationPermission permission);
  // Ends the free session (FreeVpnConnection::release; tests stand in for the controller).
  static std::function<toolkit::async::Future<bool>()> _releaseFreeSession;

 private:
  int _errorTokens = 0;
  toolkit::async::ListenerHandle _accountListener;
  toolkit::async::ListenerHandle _settingsListener;
};

}  // namespace korvel::app::notifications_page
