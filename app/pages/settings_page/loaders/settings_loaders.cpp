// The settings page's small loaders: each reads one value its pills and switches show and
// applies it only while the page is still shown. None surfaces an error: a failed read keeps
// the value shown before (a failed gift check counts as a refusal).

#include <exception>

#include "app/features/gifts/gift_access.h"
#include "app/pages/settings_page/loaders/load_generation.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/control/cli_control_server.h"
#include "app/services/control/cli_control_settings.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "app/services/email_change/email_change_api_gateway.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/settings/adblock_dns_settings.h"

namespace korvel::app::detail {

using toolkit::async::Future;
using toolkit::async::Task;

Task<> SettingsPageState::_loadGiftAccess(Self self) {
  // The number and revision are taken before the first wait. If load 3 starts while load 2 is
  // waiting, load 2 later finds the counter at 3 and writes nothing; a changed account revision
  // stops it as well.
  const LoadGeneration load = LoadGeneration::begin(self->_giftAccessLoads, MyAPI::accountRevision().value());
  bool allowed = false;
  try {
    Future<bool> check = GiftPurchaseAccess::allowed();
    allowed = co_await check;
  } catch (...) {
    allowed = false;
  }
  if (!self->mounted() || !load.isCurrent(self->_giftAccessLoads, MyAPI::accountRevision().value())) co_return;
  // An unchanged answer causes no rebuild.
  if (self->_canBuyGifts == allowed) co_return;
  self->setState([&] { self->_canBuyGifts = allowed; });
}

Task<> SettingsPageState::_loadEmailChange(Self self) {
  // Counted before the token check, so that a call made while signed out still outdates a request
  // already running for the previous account.
  const int load = ++self->_emailChangeLoads;
  if (!MyAPI::hasAccessToken()) co_return;
  std::optional<EmailChangeResult<EmailChangeState>> outcome;
  try {
    EmailChangeApiGateway gateway;
    Future<EmailChangeResult<EmailChangeState>> request = gateway.state();
    outcome = co_await request;
  } catch (...) {
    // A request that throws leaves the state as it was.
    co_return;
  }
  // The counter alone is enough here, without the account revision, because _onAccountChanged
  // starts a new load and so raises it.
  if (!self->mounted() || load != self->_emailChangeLoads) co_return;
  self->setState([&] {
    if (outcome->ok()) {
      self->_emailChange = outcome->value();
      self->_emailChangeUnsupported = false;
    } else {
      // A failure that comes back as a result clears the state, unlike a thrown one, which keeps
      // it. Only the code "not_supported" marks the feature as unsupported; another failure, or a
      // later success, takes that mark away.
      self->_emailChange.reset();
      self->_emailChangeUnsupported = outcome->failure().errorCode == "not_supported";
    }
  });
  // Reads the state just written above. The flag limits the event to one per account while the
  // page lives: reloads after closing the email page find it set, and _onAccountChanged clears it.
  if (self->_emailChange && self->_emailChange->typoFix && !self->_typoOfferReported) {
    self->_typoOfferReported = true;
    AppActionEvents::send("email_change_typo_offer_shown",
                          {{"source", "typo_banner"},
                           {"confirm", std::string(emailChangeConfirmName(self->_emailChange->confirmation))},
                           {"typo_fix", true}});
  }
}

// Runs at the start, after the notifications page closes and on each revision change of the store,
// so finding the value unchanged is common and ends without a rebuild.
Task<> SettingsPageState::_loadNotificationsState(Self self) {
  bool enabled = self->_notificationsEnabled;
  try {
    Future<NotificationSettings> settings = NotificationSettingsStore::load();
    const NotificationSettings loaded = co_await settings;
    enabled = loaded.enabled();
  } catch (...) {
    co_return;
  }
  if (!self->mounted() || self->_notificationsEnabled == enabled) co_return;
  self->setState([&] { self->_notificationsEnabled = enabled; });
}

Task<> SettingsPageState::_loadDraxoDiagnosticMode(Self self) {
  std::string mode;
  try {
    Future<std::string> stored = DraxoCanary::diagnosticMode();
    mode = co_await stored;
  } catch (...) {
    co_return;
  }
  // `mode` stays a local until the read has succeeded, so a failed read cannot blank the shown
  // mode.
  if (!self->mounted() || self->_draxoDiagnosticMode == mode) co_return;
  self->setState([&] { self->_draxoDiagnosticMode = mode; });
}

Task<> SettingsPageState::_loadWindowsCliControl(Self self) {
  // The server is asked only after this read has finished, so the switch reflects its state at
  // that moment; with the preference off it is not asked at all.
  Future<bool> stored = CliControlSettings::isEnabled();
  const bool preference = co_await stored;
  // On only when the preference is on and the control server really serves the socket.
  const bool enabled = preference && CliControlServer::instance().started();
  if (!self->mounted()) co_return;
  self->setState([&] { self->_cliControlEnabled = enabled; });
}

Task<> SettingsPageState::_loadAdBlockDns(Self self) {
  Future<bool> stored = AdBlockDnsSettings::isEnabled();
  const bool enabled = co_await stored;
  if (!self->mounted()) co_return;
  self->setState([&] { self->_adBlockDnsEnabled = enabled; });
}

// Only the preference changes; the recorded setting change is what reaches the backend.
Task<> SettingsPageState::_onAdBlockDnsChanged(Self self, bool value) {
  // Kept as an optional, so a failed store can also bring back "not loaded yet", not just on or
  // off.
  const std::optional<bool> previous = self->_adBlockDnsEnabled;
  // The switch moves before the store is awaited, so the user sees the choice at once; the failure
  // path below undoes it.
  self->update([&] { self->_adBlockDnsEnabled = value; });
  Future<bool> storing = AdBlockDnsSettings::setEnabled(value);
  const bool stored = co_await storing;
  if (stored) {
    // Sent before any mounted check: a stored change is recorded even when the page has closed
    // meanwhile.
    AppActionEvents::setting("adblock_dns", value);
    co_return;
  }
  if (!self->mounted()) co_return;
  self->setState([&] {
    self->_adBlockDnsEnabled = previous;
    self->_errorText = self->_text("unexpected_error");
  });
}

}  // namespace korvel::app::detail
