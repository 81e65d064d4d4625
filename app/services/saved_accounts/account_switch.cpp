// Switching the signed-in account: the tunnel is stopped first (disconnectForAccountSwitch),
// then a saved account's tokens are adopted under a new authentication attempt
// (selectSavedAccount), or the app is signed out for another account to sign in
// (prepareAdditionalAccount, afterAdditionalAccount).

#include <exception>
#include <memory>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/saved_accounts/account_switch_errors.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kTag = "ACCOUNT_SWITCH";
constexpr const char* kReason = "account_switch";

void marked(const MyAPI::SwitchStepMark& mark, const char* label) {
  if (mark) mark(label);
}

// The outgoing account's diagnostics and analytics go out under it; bounded, never fails.
Task<> handOverDiagnostics() {
  try {
    Future<void> handing = toolkit::async::timeout(ClientDiagnostics::handOverBeforeAccountChange(),
                                                   MyAPI::accountSwitchTelemetryWait);
    co_await handing;
  } catch (...) {
    log::debug(kTag, "diagnostics hand-over: " + toolkit::async::typeNameOf(std::current_exception()));
  }
}

Task<> forgetDraxoIdentity() {
  std::function<Future<void>()> hook = MyAPI::hooks().forgetDraxoIdentity;
  if (!hook) co_return;
  try {
    Future<void> forgetting = hook();
    co_await forgetting;
  } catch (...) {
    log::debug(kTag, "Draxo identity not forgotten: " + toolkit::async::typeNameOf(std::current_exception()));
  }
}

Task<> stopForAccountSwitchTask() {
  std::string reason;
  try {
    Future<bool> stopping =
        toolkit::async::timeout(MyVPN::disconnect({.source = DisconnectSource::app}), MyAPI::accountSwitchStopTimeout);
    const bool stopped = co_await stopping;
    if (stopped) co_return;
    reason = "not_stopped";
  } catch (const toolkit::async::TimeoutException&) {
    reason = "timeout";
  } catch (const toolkit::channels::ChannelError& error) {
    reason = error.code();
  } catch (...) {
    reason = toolkit::async::typeNameOf(std::current_exception());
  }
  log::info(kTag, "tunnel not stopped before the switch: " + reason);
  throw AccountSwitchVpnStopException(reason);
}

Task<> disconnectForAccountSwitchTask(MyAPI::SwitchStepMark mark) {
  VpnDesiredState::forget(kReason).ignore();
  std::optional<ConnectionStatus> status;
  try {
    Future<ConnectionStatus> reading =
        toolkit::async::timeout(MyVPN::status({.preserveUnknown = false}), MyAPI::accountSwitchStatusTimeout);
    status = co_await reading;
  } catch (...) {
    log::debug(kTag, "tunnel status unknown: " + toolkit::async::typeNameOf(std::current_exception()));
  }
  marked(mark, "vpn_status");
  if (status == ConnectionStatus::disconnected) {
    Future<void> dropping = MyVPN::dropAutoRestoreBounded(kReason);
    co_await dropping;
    marked(mark, "vpn_auto_restore_drop");
    co_return;
  }
  // Connected, connecting, disconnecting, unknown, or no answer in time: stop it.
  Future<void> stopping = MyAPI::_stopForAccountSwitch();
  co_await stopping;
  marked(mark, "vpn_stop");
}

Task<> selectSavedAccountTask(std::string clientId, MyAPI::SwitchStepMark mark) {
  AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  co_await handOverDiagnostics();
  marked(mark, "telemetry");
  if (!attempt.isCurrent()) co_return;
  Future<void> remembering = MyAPI::_rememberCurrentAccount();
  co_await remembering;
  marked(mark, "remember");
  if (!attempt.isCurrent()) co_return;
  Future<json::Json> reading = MyAPI::_savedSessions();
  const json::Json saved = co_await reading;
  marked(mark, "read_sessions");
  if (!attempt.isCurrent()) co_return;
  auto entry = saved.find(clientId);
  if (entry == saved.end() || !entry->is_object()) throw SavedAccountFormatException();
  auto access = entry->find("access");
  if (access == entry->end() || !access->is_string() || access->get<std::string>().empty()) {
    throw SavedAccountFormatException();
  }
  std::optional<std::string> refresh;
  auto savedRefresh = entry->find("refresh");
  if (savedRefresh != entry->end() && savedRefresh->is_string()) refresh = savedRefresh->get<std::string>();

  co_await forgetDraxoIdentity();
  marked(mark, "draxo_identity");
  if (attempt.isCurrent()) {
    bool adopted = false;
    try {
      Future<bool> adopting = MyAPI::_adoptTokens(access->get<std::string>(), std::move(refresh), attempt);
      adopted = co_await adopting;
    } catch (...) {
      log::debug(kTag, "saved tokens not adopted: " + toolkit::async::typeNameOf(std::current_exception()));
    }
    if (adopted) {
      attempt.complete();
      MyAPI::_afterAccountSwitch();
    }
  }
  marked(mark, "tokens");
}

}  // namespace

Future<void> MyAPI::_stopForAccountSwitch() { return stopForAccountSwitchTask().future(); }

Future<void> MyAPI::disconnectForAccountSwitch(SwitchStepMark mark) {
  return disconnectForAccountSwitchTask(std::move(mark)).future();
}

Future<void> MyAPI::selectSavedAccount(std::string clientId, SwitchStepMark mark) {
  return selectSavedAccountTask(std::move(clientId), std::move(mark)).future();
}

Future<void> MyAPI::afterAdditionalAccount() {
  if (hasAccessToken()) _afterAccountSwitch();
  return toolkit::async::makeReadyFuture();
}

void MyAPI::_afterAccountSwitch() {
  if (!afterAccountSwitchHook) return;
  try {
    afterAccountSwitchHook().ignore();
  } catch (...) {
    log::debug(kTag, "push re-registration: " + toolkit::async::typeNameOf(std::current_exception()));
  }
}

}  // namespace korvel::app
