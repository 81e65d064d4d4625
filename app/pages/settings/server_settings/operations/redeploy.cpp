#include "app/pages/settings/server_settings/operations/redeploy.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/operations/operation_snack_bar.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "app/services/server_ops/server_operations.h"
#include "app/services/server_settings/ip_family_calls.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// The page behind a weak handle, mounted or not (a redeploy run outlives the page).
std::shared_ptr<ServerSettingsState> pageOf(const std::weak_ptr<ui::StateBase>& weak) {
  return std::static_pointer_cast<ServerSettingsState>(weak.lock());
}

// The run of one redeploy: its number, its owner test and its currency test.
struct RedeployRun {
  std::shared_ptr<ServerSettingsState> page;
  int number = 0;
  VPNConfigurationApplyAttemptPtr attempt;

  CurrencyTest ownerTest() const {
    std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
    const int run = number;
    return [weak, run] {
      std::shared_ptr<ServerSettingsState> state = pageOf(weak);
      return state && redeployOriginCurrent(*state) && state->redeployGeneration == run;
    };
  }
  CurrencyTest currencyTest() const {
    CurrencyTest owner = ownerTest();
    std::weak_ptr<VPNConfigurationApplyAttempt> weakAttempt = attempt;
    return [owner, weakAttempt] {
      std::shared_ptr<VPNConfigurationApplyAttempt> held = weakAttempt.lock();
      return owner() && held && held->isCurrent();
    };
  }
};

async::Task<void> redeployRun(RedeployRun run) {
  ServerSettingsState& page = *run.page;
  const CurrencyTest owner = run.ownerTest();
  const CurrencyTest current = run.currencyTest();
  const std::string serviceId = page.redeployServiceId;
  const AccountRequestScope scope = *page.redeployScope;

  async::Future<bool> asking = showQuickRedeployDialog(page);
  const bool confirmed = co_await asking;
  if (!confirmed || !page.mounted() || !current()) co_return;

  page.rebuild([&] {
    page.redeploying = true;
    page.redeployError.reset();
    page.redeployPhase.reset();
  });
  async::Task<DataOrFailure<>> asked =
      redeployService({.accountScope = scope, .isCurrent = current, .serviceId = serviceId});
  const DataOrFailure<> answer = co_await asked;
  if (!current()) co_return;
  if (!answer.isSuccess()) {
    if (page.mounted()) {
      page.rebuild([&] {
        page.redeploying = false;
        page.redeployPhase.reset();
        page.redeployError = answer.message().value_or(page.text("unexpected_error"));
      });
    }
    co_return;
  }
  if (page.mounted()) {
    page.rebuild([&] { page.redeployPhase = RedeployPhase::applying; });
    showOperationSnackBar(page, {.text = page.text("quick_redeploy_started_message"),
                                 .reason = "snackbar_message",
                                 .severity = "info",
                                 .isCurrent = owner});
  }

  async::Task<bool> waiting = awaitRedeployFinished(page, current);
  const bool applied = co_await waiting;
  if (!current()) co_return;
  async::Future<void> refreshed = ActiveServicesCacheService::instance().invalidateAfterReinstallOrChangeLocation(
      serviceId, {.accountScope = scope, .isCurrent = current});
  co_await refreshed;
  if (!current()) co_return;
  if (applied) {
    async::Future<bool> reconnected = MyVPN::reconnectIfActive(
        serviceId, {.expectedIntentRevision = run.attempt->intentRevision, .configurationApply = run.attempt});
    co_await reconnected;
    if (!current()) co_return;
  }
  if (!page.mounted()) co_return;
  page.rebuild([&] {
    page.redeploying = false;
    page.redeployPhase = applied ? RedeployPhase::finished : RedeployPhase::timedOut;
  });
  showOperationSnackBar(page, {.text = page.text(applied ? "quick_redeploy_applied_message"
                                                         : "quick_redeploy_apply_timeout_message"),
                               .reason = applied ? "redeploy_applied" : "redeploy_timeout",
                               .severity = applied ? "info" : "warning",
                               .serviceId = serviceId,
                               .isCurrent = owner});
}

}  // namespace

toolkit::async::Task<void> confirmAndRedeploy(ServerSettingsState& page) {
  if (page.isShared()) co_return;
  async::Task<void> running = performConfirmAndRedeploy(page);
  co_await running;
}

toolkit::async::Task<void> performConfirmAndRedeploy(ServerSettingsState& page) {
  if (!page.mounted() || !redeployOriginCurrent(page) || page.redeploying) co_return;
  RedeployRun run{.page = page.self(), .number = ++page.redeployGeneration};
  const CurrencyTest owner = run.ownerTest();
  run.attempt = MyVPN::beginOwnedConfigurationApply([owner]() -> std::optional<bool> { return owner(); });
  std::exception_ptr failure;
  if (run.currencyTest()()) {
    try {
      async::Task<void> body = redeployRun(run);
      co_await body;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  run.attempt->finish();
  ServerSettingsState& self = *run.page;
  if (self.mounted() && owner() && self.redeploying) self.rebuild([&] { self.redeploying = false; });
  if (failure) std::rethrow_exception(failure);
}

toolkit::async::Future<bool> showQuickRedeployDialog(ServerSettingsState& page) {
  if (!page.mounted()) {
    async::Completer<bool> none;
    none.complete(false);
    return none.future();
  }
  return showAppConfirmDialog(page.context(), {.title = page.text("quick_redeploy_confirm_title"),
                                               .message = page.text("quick_redeploy_confirm_message"),
                                               .confirmText = page.text("quick_redeploy_confirm_button"),
                                               .confirmKey = ui::ValueKey<std::string>::make("quick-redeploy-confirm")})
      .then([](const std::optional<bool>& answer) { return answer == true; });
}

toolkit::async::Task<bool> awaitRedeployFinished(ServerSettingsState& page, std::function<bool()> isCurrent) {
  std::shared_ptr<ServerSettingsState> self = page.self();
  const int attempts = self->props().redeployPollAttempts;
  const time::Duration interval = self->props().redeployPollInterval;
  const std::string serviceId = self->redeployServiceId;
  const std::optional<AccountRequestScope> scope = self->redeployScope;
  for (int poll = 0; poll < attempts; ++poll) {
    if (!isCurrent()) co_return false;
    co_await async::delay(interval);
    if (!isCurrent()) co_return false;
    async::Task<DataOrFailure<IpFamilyPreference>> reading =
        getIpFamily({.serviceId = serviceId, .accountScope = scope, .isCurrent = isCurrent});
    const DataOrFailure<IpFamilyPreference> family = co_await reading;
    if (!isCurrent()) co_return false;
    if (family.isSuccess() && family.data() && !family.data()->ipFamilyApplying) co_return true;
  }
  co_return false;
}

bool redeployOriginCurrent(const ServerSettingsState& page) {
  if (!page.redeployScope || !page.redeployScope->isCurrentNativeSession()) return false;
  if (!page.redeployService || page.servicePtr() != page.redeployService) return false;
  if (page.serviceId() != page.redeployServiceId) return false;
  if (page.props().isCurrent) {
    const std::optional<bool> answer = page.props().isCurrent();
    if (answer == false) return false;
  }
  return true;
}

toolkit::ui::WidgetPtr quickRedeployButton(ServerSettingsState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return serverActionButton({.key = "quick-redeploy-button",
                             .label = page.text("quick_redeploy_button"),
                             .asset = kOffAsset,
                             .loading = page.redeploying,
                             .onPressed = [weak] {
                               if (auto shown = ServerSettingsState::mountedPage(weak)) confirmAndRedeploy(*shown).ignore();
                             }});
}

}  // namespace korvel::app
