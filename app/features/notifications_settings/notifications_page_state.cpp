/*
 * Ties the page's state to its lifecycle and decides whether a finished operation may still write
 * to it. An account change or dispose() raises _generation, so a result that carries the older
 * number fails _owns. Errors go through _saveError, which sets the text and its record together
 * for build() to draw. The helpers at the end decide whether the free plan's banner appears and in
 * which look.
 */
#include "app/features/notifications_settings/notifications_page_state.h"

#include <string_view>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::app {

std::shared_ptr<toolkit::ui::StateBase> NotificationsPage::createState() const {
  return std::make_shared<notifications_page::NotificationsPageState>();
}

namespace notifications_page {

namespace ui = toolkit::ui;

bool CapturedRoute::isCurrent() const {
  if (!present) return true;
  // A route that is already destroyed locks to null and counts as not current, unlike a page that
  // never had one.
  const std::shared_ptr<ui::Route> shown = route.lock();
  return shown && shown->isCurrent();
}

void NotificationsPageState::initState() {
  // The callback captures a bare `this`, so the handle must not outlive the state; dispose()
  // resets it.
  _accountListener = MyAPI::accountRevision().addScopedListener([this] { _onAccountChanged(); });
  _load();
  _settingsListener = NotificationSettingsStore::revision().addScopedListener([this] { _onSettingsChangedElsewhere(); });
}

void NotificationsPageState::dispose() {
  // Whatever is still running finds the page gone and a newer generation.
  ++_generation;
  _accountListener.reset();
  _settingsListener.reset();
}

bool NotificationsPageState::_owns(const ReminderAccountScope& scope, int generation) const {
  return mounted() && scope.isCurrent() && generation == _generation;
}

void NotificationsPageState::_saveError(NoticeOrigin origin, CapturedRoute route, std::string reason) {
  if (!mounted()) return;
  setState([&] {
    _errorText = _text("unexpected_error");
    // The counter only grows, so two errors with the same reason still differ:
    // notifications-error-1, then notifications-error-2.
    _errorRecord = ErrorRecord{.reason = std::move(reason),
                               .token = "notifications-error-" + std::to_string(++_errorTokens),
                               .origin = std::move(origin),
                               .route = std::move(route)};
  });
}

void NotificationsPageState::_onAccountChanged() {
  if (!mounted()) return;
  // Raised before the reload, so that work begun for the previous account no longer passes _owns.
  ++_generation;
  setState([&] {
    _settings = NotificationSettings();
    _permission = NotificationPermission::unknown;
    _freeUnlockedByPaid = false;
    _loading = true;
    _saving = false;
    _errorText.reset();
    _errorRecord.reset();
  });
  _load();
}

void NotificationsPageState::_onSettingsChangedElsewhere() {
  if (!mounted() || _saving) return;
  _load();
}

CapturedRoute NotificationsPageState::_captureRoute() const {
  if (!mounted()) return {};
  ui::BuildContext& at = context();
  ui::ModalRoute* route = ui::ModalRoute::of(at);
  if (route == nullptr) return {};
  return {.present = true, .route = route->weak_from_this()};
}

std::string NotificationsPageState::_text(const std::string& key) const {
  if (!mounted()) return key;
  ui::BuildContext& at = context();
  const std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(at);
  // Without localizations the key itself becomes the text.
  return texts ? texts->tr(key) : key;
}

bool NotificationsPageState::_freeTunnelRunning() {
  const std::optional<std::string>& active = MyVPN::state().activeServiceId;
  return active && active->starts_with("free:");
}

bool NotificationsPageState::_freeConditionMet(const NotificationSettings& settings, NotificationPermission permission) {
  return settings.allEnabledForFree() && permission != NotificationPermission::denied;
}

bool NotificationsPageState::_freeConditionHolds() const { return _freeTunnelRunning() && !_freeUnlockedByPaid; }

bool NotificationsPageState::_showFreeConditionBanner() const {
  // With no free tunnel running and everything enabled, both sides are false and the banner stays
  // hidden.
  return _freeConditionHolds() || !_settings.allEnabledForFree();
}

}  // namespace notifications_page
}  // namespace korvel::app
