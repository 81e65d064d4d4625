// The user's protocol pick and what the power button says about a connect it cannot make.
// A Draxo-only service ignores other protocols; a split service stays on Draxo and offers its
// split routes instead; a user who looks to be in Russia is warned before leaving Draxo.

#include <algorithm>
#include <string>
#include <vector>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/russia_protocol_policy.h"
#include "app/services/protocols/get_protocol_catalog.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/settings/location_split/location_split_section.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

constexpr const char* kSplitRoutesKey = "split-needs-draxo-routes";
constexpr const char* kSplitNoticeOkKey = "split-needs-draxo-ok";

// The name the Russia policy knows Draxo by; the backend name for the others.
std::string policyName(VPNProtocolType protocol) {
  if (protocol == VPNProtocolType::korvelDraxo) return RussiaProtocolPolicy::kDraxoProtocol;
  return std::string(backendName(protocol));
}

}  // namespace

// A disabled main action still takes a tap when there is a reason to tell, for example no location
// picked.
bool HomePageState::_isRingTappable() const { return _isMainActionEnabled() || _connectBlockedReasonKey().has_value(); }

// Gives a message key only for a signed-in page whose button is off and whose services are loaded
// and not empty. In other states the block is not about the choice of service or protocol, so
// nothing is said.
std::optional<std::string> HomePageState::_connectBlockedReasonKey() const {
  if (_connectState != ConnectState::disconnect || _servicesList._servicesLoading || _servicesList._services.empty() ||
      !_signedIn()) {
    return std::nullopt;
  }
  if (!_selectedService) return std::string("please_select_location");
  return MyVPN::connectBlockedReasonKey(*_selectedService, _protocol);
}

// An error left by a switch's stop wins over the rest. Otherwise a key is given only when the
// selected service has no available protocol: none configured gives the configuration key, and
// configured ones give the unsupported reason, with the configuration key again if there is no
// such reason.
std::optional<std::string> HomePageState::_unavailableProtocolMessageKey() const {
  if (_switch._switchStopError) return _switch._switchStopError;
  if (_servicesList._servicesLoading || !_selectedService || !_availableProtocols().empty()) return std::nullopt;
  if (VPNProtocolFactory::configuredProtocolsForService(*_selectedService).empty()) {
    return std::string(MyVPN::kProtocolConfigurationUnavailableKey);
  }
  return MyVPN::unsupportedProtocolsReasonKey(*_selectedService)
      .value_or(std::string(MyVPN::kProtocolConfigurationUnavailableKey));
}

// Narrows the pick step by step: service limits first, then the Russia warning, and what is left
// goes to _switchProtocol. A pick of Draxo itself passes both service limits.
async::Task<void> HomePageState::_customerPicksProtocol(VPNProtocolType protocol) {
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  const bool draxo = protocol == VPNProtocolType::korvelDraxo;
  // Comes before the split check, so a Draxo-only service drops the pick silently even if a split
  // also pins it.
  if (!draxo && _draxoOnlyService(_selectedService.get())) co_return;
  if (!draxo && _splitPinsDraxo()) {
    const async::Task<void> notice = _showSplitNeedsDraxoNotice(protocol);
    co_await notice;
    co_return;
  }

  std::string language;
  if (mounted()) {
    std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context());
    if (texts) language = texts->languageCode();
  }
  const std::vector<VPNProtocolType> available = _availableProtocols();
  const bool draxoOffered =
      std::find(available.begin(), available.end(), VPNProtocolType::korvelDraxo) != available.end();
  if (mounted() && RussiaProtocolPolicy::instance().warnOnPick(language, policyName(protocol), draxoOffered)) {
    // Noted before the dialog: an answer given for one service must not switch another selected
    // meanwhile.
    const std::optional<std::string> serviceId = _selectedServiceIdForZel();
    const bool currentIsDraxo = _protocol == VPNProtocolType::korvelDraxo;
    const async::Future<std::optional<bool>> asking = showRuProtocolWarningDialog(context(), currentIsDraxo);
    const std::optional<bool> answer = co_await asking;
    // No answer, true and false are three outcomes: leave things as they are, go on with the
    // picked protocol, or move to Draxo.
    const char* said = !answer ? "dismissed" : (*answer ? "proceed" : "draxo");
    // Sent ahead of the checks below, so an answer is reported even when the page has gone or the
    // selection moved.
    AppActionEvents::send("ru_protocol_warning_answered",
                          json::Json{{"protocol", std::string(backendName(protocol))}, {"answer", said}});
    if (!mounted() || _selectedServiceIdForZel() != serviceId) co_return;
    if (!answer) {
      // Changes no field and just has the page rebuilt; this path leaves _protocol at the old
      // choice.
      update([] {});
      co_return;
    }
    if (!*answer) {
      update([] {});
      if (_protocol != VPNProtocolType::korvelDraxo) {
        const async::Task<void> toDraxo = _switchProtocol(VPNProtocolType::korvelDraxo);
        co_await toDraxo;
      }
      co_return;
    }
  }
  const async::Task<void> switching = _switchProtocol(protocol);
  co_await switching;
}

async::Task<void> HomePageState::_showSplitNeedsDraxoNotice(VPNProtocolType picked) {
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  if (!mounted()) co_return;
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context());
  // Without localizations the key itself is shown as the text.
  const auto tr = [&texts](const std::string& key, const toolkit::l10n::Args& args = {}) {
    return texts ? texts->tr(key, args) : key;
  };
  AppConfirmDialogRequest request{
      .title = tr("split_protocol_draxo_only_title"),
      .message = tr("split_protocol_draxo_only_body", {{"protocol", std::string(displayName(picked))}}),
      .confirmText = tr("location_split_routes"),
      .confirmKey = ui::ValueKey<std::string>::make(kSplitRoutesKey),
      .cancelText = tr("ok"),
      .cancelKey = ui::ValueKey<std::string>::make(kSplitNoticeOkKey),
  };
  if (!kSplitRoutesPageBuilt) {
    // Without the split routes page the notice only explains: its one button closes it.
    request.confirmText = tr("ok");
    request.confirmKey = ui::ValueKey<std::string>::make(kSplitNoticeOkKey);
    request.showCancel = false;
  }
  const async::Future<std::optional<bool>> asking = showAppConfirmDialog(context(), std::move(request));
  const std::optional<bool> answer = co_await asking;
  if (!mounted()) co_return;
  update([] {});
  // The answer is optional, so a dismissed notice compares unequal to true and opens nothing, as a
  // false one does.
  if (kSplitRoutesPageBuilt && answer == true) {
    const async::Task<void> opening = _openSplitRoutesForPick();
    co_await opening;
  }
}

async::Task<void> HomePageState::_openSplitRoutesForPick() {
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  if (!mounted()) co_return;
  MyVPN::trace("protocol pick: split routes asked for " + _selectedServiceIdForZel().value_or(""));
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The editor receives this test, so it holds the page weakly and does not keep it alive. It
  // fails once the page is unmounted or destroyed, or the account scope is no longer current.
  const CurrencyTest current = [weak, scope] {
    const std::shared_ptr<ui::StateBase> page = weak.lock();
    return page && page->mounted() && scope.isCurrent();
  };
  // The settings pages the editor opens for its exits answer here; the strongest result counts.
  auto merged = std::make_shared<ServiceSettingsResult>();
  std::optional<std::string> failure;
  try {
    // The result holder is shared, not a local captured by reference, so the callback co-owns what
    // it writes to. Each result is merged with those before it; the split config the editor
    // returns is not used here.
    async::Task<std::optional<LocationSplitConfig>> opening = openLocationSplitRoutes(
        context(), current, [merged](ServiceSettingsResult r) { *merged = mergeServiceSettingsResult(*merged, r); },
        scope);
    co_await opening;
  } catch (...) {
    // Kept rather than shown at once, so the check after the block covers failures too: one that
    // arrives after the page or account has gone is dropped.
    failure = async::messageOf(std::current_exception());
  }
  if (!current()) co_return;
  if (failure) {
    _showTunnelHealthNotice(failure->empty() ? _text("unexpected_error") : *failure);
    co_return;
  }
  if (*merged) {
    const async::Task<void> handling = _handleServerSettingsResult(*merged);
    co_await handling;
  }
}

async::Task<void> HomePageState::_loadProtocolCatalog() {
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  // Only an account's services use the catalogue (reinstall entries, the no-IPv6 mark): a
  // signed-out page asks nothing.
  if (!_signedIn()) co_return;
  const async::Future<DataOrFailure<VpnProtocolCatalog>> loading = getProtocolCatalog();
  const DataOrFailure<VpnProtocolCatalog> answer = co_await loading;
  // A failed load leaves both sets as they were (empty at first).
  if (!mounted() || !answer.isSuccess()) co_return;
  // A successful answer without data counts as an empty catalogue and replaces both sets, unlike a
  // failed load.
  const std::vector<VpnProtocolDefinition> definitions =
      answer.data() ? answer.data()->canonicalProtocols() : std::vector<VpnProtocolDefinition>{};
  // Both sets change in one update, so a rebuild does not see one from the new catalogue beside
  // one from the old.
  update([this, definitions] {
    _protocolChoice._catalogAvailableIds = catalogAvailableIds(definitions);
    _protocolChoice._catalogIpv6UnsupportedIds = catalogIpv6UnsupportedIds(definitions);
  });
}

}  // namespace korvel::app
