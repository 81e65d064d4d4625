/*
 * Runs the settings page's life cycle: it starts the loaders, subscribes to the shared sources and
 * refreshes when they report a change. Loaders run as tasks that outlast the call starting them,
 * so results are tied to the page being mounted and, for account data, to load counters. An
 * account change clears the old account's values before loading new ones. Disposal ends the
 * subscriptions first and then the battery saver controller.
 */
#include "app/pages/settings_page/state/settings_page_state.h"

#include "app/services/business/business_state.h"
#include "app/pages/settings_page/state/account_info_cache.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::shared_ptr<ui::StateBase> SettingsPage::createState() const {
  return std::make_shared<detail::SettingsPageState>();
}

namespace detail {

SettingsPageState::SettingsPageState() = default;
SettingsPageState::~SettingsPageState() = default;

void SettingsPageState::initState() {
  // The state owns the controller, so its callbacks hold the state weakly; a strong pointer would
  // form a cycle and keep both alive.
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  _batterySaver = std::make_unique<BatterySaverController>(BatterySaverControllerProps{
      .mounted = [weak] {
        std::shared_ptr<ui::StateBase> page = weak.lock();
        return page && page->mounted();
      },
      .context = [weak]() -> ui::BuildContext* {
        std::shared_ptr<ui::StateBase> page = weak.lock();
        return page && page->mounted() ? &page->context() : nullptr;
      },
      .onError = [weak](const std::string& key) {
        std::shared_ptr<ui::StateBase> page = weak.lock();
        if (!page || !page->mounted()) return;
        // The cast holds because the weak pointer was made from this very object.
        auto* self = static_cast<SettingsPageState*>(page.get());
        self->update([&] { self->_errorText = self->_text(key); });
      },
      .apply = {}});

  _loadGiftAccess(self()).ignore();
  _loadEmailChange(self()).ignore();
  _loadNotificationsState(self()).ignore();
  _loadDraxoDiagnosticMode(self()).ignore();
  TrialOfferAnalytics::screenView(SettingsPage::kScreenName);
  _errorText.reset();

  // These listeners capture a bare `this`, which is valid only as long as dispose releases each
  // one. A listener added here needs its reset there.
  _businessListener = BusinessState::instance().addScopedListener([this] { _onBusinessChanged(); });
  _outsideClientListener =
      RireConnectPolicy::instance().serverEnabled().addScopedListener([this] { _onBusinessChanged(); });
  _accountListener = MyAPI::accountRevision().addScopedListener([this] { _onAccountChanged(); });
  _notificationsListener = NotificationSettingsStore::revision().addScopedListener([this] { _onNotificationsChanged(); });

  _loadAdBlockDns(self()).ignore();
  _loadWindowsCliControl(self()).ignore();
  if (SettingsPage::batterySaverOffered()) _batterySaver->load().ignore();
}

void SettingsPageState::dispose() {
  _businessListener.reset();
  _outsideClientListener.reset();
  _accountListener.reset();
  _notificationsListener.reset();
  if (_batterySaver) _batterySaver->dispose();
}

// Applies the change even when the page is no longer mounted, just without a rebuild, so fields
// stay consistent for tasks that finish late. An empty function is allowed: update({}) asks for a
// rebuild while mounted and does nothing afterwards.
void SettingsPageState::update(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else if (change) {
    change();
  }
}

std::string SettingsPageState::_text(std::string_view key) const {
  // Translations are looked up through the context, so an unmounted page gets the key itself back.
  if (!mounted()) return std::string(key);
  return ui::Localizations::of(context()).tr(key);
}

void SettingsPageState::_onBusinessChanged() { update({}); }

void SettingsPageState::_onNotificationsChanged() { _loadNotificationsState(self()).ignore(); }

void SettingsPageState::_onAccountChanged() {
  // A gift check still running belongs to the previous account: its answer is dropped.
  ++_giftAccessLoads;
  // Withdrawn at once rather than after the new check, so the new account never shows the old
  // one's permission while waiting.
  _canBuyGifts = false;
  _loadGiftAccess(self()).ignore();
  _accountInfoRequest.reset();
  _accountInfoOutcome.reset();
  _emailChange.reset();
  _emailChangeUnsupported = false;
  // Lets the typo offer be reported once more, now for the new account.
  _typoOfferReported = false;
  _loadEmailChange(self()).ignore();
  // Info cached under revision 4 goes when the current revision is 5, but info already stored
  // under 5 stays.
  SettingsAccountInfoCache::instance().dropIfForeign(MyAPI::accountRevision().value());
  update({});
}

}  // namespace detail
}  // namespace korvel::app
