// ZelController: confirming and cancelling server actions, running device actions with
// their local status, and completing device actions whose effect the app saw by itself.

#include <utility>

#include "app/features/assistant/models/zel_parameters.h"
#include "app/features/assistant/models/zel_request_id.h"
#include "app/features/assistant/zel_controller.h"
#include "app/services/assistant/assistant_request.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr const char* kDeviceActionFailed = "zel_vpn_action_failed";

// The kinds that actLocal agrees to run. Opening a screen is not among them;
// autoConfirmDeviceActions completes that one when the screen has been opened.
bool runsOnDevice(std::string_view kind) {
  return kind == zel_kind::appVpnConnect || kind == zel_kind::appVpnDisconnect || kind == zel_kind::appSetProtocol;
}

}  // namespace

// ---- server actions

async::Task<std::optional<json::Json>> ZelController::act(ZelActionPtr action, ZelActOptions options) {
  return _actTask(this, std::move(action), options.cancel);
}

// Sends one confirmation or cancellation and stores the answer under the action's id. Returns the
// result object on success, and none when the call was refused, failed or came too late.
async::Task<std::optional<json::Json>> ZelController::_actTask(ZelController* self, ZelActionPtr action, bool cancel) {
  // 1. Refused while busy, for an action that is not pending and for an uncertain one.
  if (!action || self->_busy || !action->isPending(zelNow()) || self->_uncertainActionIds.contains(action->id)) {
    co_return std::nullopt;
  }
  // 2.
  const int generation = self->_generation;
  // Captured before the request leaves, so the answer can be checked against the conversation and
  // account that asked for it.
  const AccountRequestScope scope = _captureScope();
  const int revision = _accountRevision();
  const CurrencyTest current = self->_currentTest(generation, scope);
  // Set before the first wait, so that another act or actLocal is refused while this one is under
  // way.
  self->_beginBusy();
  self->notifyListeners();
  // 3. A repeated confirmation carries the same request id.
  const std::string id = action->id;
  // The id is encoded so that a character such as a slash stays part of it and does not change the
  // path.
  std::string path = "actions/" + text::percentEncodeComponent(id);
  json::Json body = json::Json::object();
  if (cancel) {
    path += "/cancel";
  } else {
    path += "/confirm";
    // try_emplace leaves an existing entry alone: the first confirmation stores a new request id,
    // and a later one for the same action finds it and sends it again. A failure does not erase it
    // here.
    auto [kept, added] = self->_confirmRequestIds.try_emplace(id, std::string());
    if (added) kept->second = zelRequestId();
    body["request_id"] = kept->second;
  }
  const Transport transport = self->_ownedTransport(scope, current);
  std::optional<json::Json> result;
  // The failure is kept and handled below the try block, so that the check for a late answer comes
  // first for successes and failures alike.
  std::exception_ptr failure;
  ZelActionPtr updated;
  try {
    async::Task<json::Json> call = transport(std::move(path), "POST", std::move(body));
    const json::Json data = co_await call;
    auto state = data.find("action");
    // The throws in this block land in the catch below, so an answer of the wrong shape is treated
    // like a failed request; after a confirmation, the action becomes uncertain.
    if (state == data.end()) throw ZelFormatException("Invalid Zel response");
    updated = ZelAction::fromJson(*state);
    auto reported = data.find("result");
    if (reported == data.end() || reported->is_null()) {
      // A missing or null result becomes an empty object, so the caller can tell success without
      // details from none.
      result = json::Json::object();
    } else if (reported->is_object()) {
      result = *reported;
    } else {
      throw ZelShapeError("Zel action result is not an object");
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // 6. Late answers change nothing (an operation of this conversation still ends its busy
  // state, so a lapsed account does not leave the panel stuck until the next reset).
  if (!current()) {
    self->_endBusy(generation);
    co_return std::nullopt;
  }
  if (!failure) {
    // 4.
    self->_actionOverrides[id] = updated;
    // Both maps are written only after the whole answer has been read, so a malformed result does
    // not leave a new status without its result.
    self->_actionResults[id] = *result;
    self->_endBusy(generation);
    co_return result;
  }
  // 5. A failed confirmation may or may not have been carried out.
  if (cancel) {
    // A failed cancellation shows its own error and does not mark the action uncertain, so it can
    // be tried again.
    self->_raise(_error(failure), revision);
  } else {
    self->_raise("zel_check_status", revision);
    // From here on step 1 refuses both confirming and cancelling this action for as long as its id
    // stays in the set.
    self->_uncertainActionIds.insert(id);
    self->_uncertainRevisions[id] = revision;
  }
  self->_endBusy(generation);
  co_return std::nullopt;
}

// ---- device actions

async::Task<bool> ZelController::actLocal(ZelActionPtr action, ZelPerform perform,
                                          std::function<bool()> originIsCurrent, ZelFailureKey failureKey) {
  return _actLocalTask(this, std::move(action), std::move(perform), std::move(originIsCurrent), std::move(failureKey));
}

// Runs a device action through the caller's perform and mirrors its progress in _actionOverrides.
// True means that it completed while its account and origin still held; a refusal, a failure and a
// lapsed origin all give false.
async::Task<bool> ZelController::_actLocalTask(ZelController* self, ZelActionPtr action, ZelPerform perform,
                                               std::function<bool()> originIsCurrent, ZelFailureKey failureKey) {
  if (!action || !perform) co_return false;
  // 1. The shown state decides: pending and not expired, or failed and not expired yet.
  const AccountRequestScope scope = _captureScope();
  const std::string id = action->id;
  ZelActionPtr earlier;
  if (auto it = self->_actionOverrides.find(id); it != self->_actionOverrides.end()) earlier = it->second;
  // The override wins over the action passed in, which may still carry its first status. An action
  // that is pending in the message but failed in the override counts as failed, and may be retried
  // until it expires.
  const ZelActionPtr shown = earlier ? earlier : action;
  const time::WallTime now = zelNow();
  const bool eligible = shown->isPending(now) || (shown->status == zel_status::failed && !shown->expired(now));
  // 2.
  const auto origin = [&originIsCurrent] { return !originIsCurrent || originIsCurrent(); };
  if (!scope.isCurrent() || !origin() || self->_busy || !eligible || !runsOnDevice(action->kind)) co_return false;
  // 3. The operation owns the action while its generation and serial hold.
  const int generation = self->_generation;
  // A higher serial marks a newer device action, so an older one that finishes late no longer owns
  // the state.
  const int serial = ++self->_localSerial;
  const int revision = _accountRevision();
  const auto owns = [self, generation, serial] {
    return self->_generation == generation && self->_localSerial == serial;
  };
  // Copies what it needs, because perform receives this test and may keep it. It is stricter than
  // owns: a changed account or a closed origin ends it, although the operation still has to clean
  // up after itself.
  const CurrencyTest current = [owns, scope, originIsCurrent] {
    return owns() && scope.isCurrent() && (!originIsCurrent || originIsCurrent());
  };
  // 4.
  self->_beginBusy();
  // The pointer is kept because step 7 recognises this operation's own entry by identity, not by
  // status.
  const ZelActionPtr processing = action->withLocalStatus(zel_status::processing);
  self->_actionOverrides[id] = processing;
  self->notifyListeners();
  // 5.
  std::optional<bool> done;
  bool threw = false;
  try {
    async::Future<bool> performing = perform(current);
    done = co_await performing;
  } catch (...) {
    threw = true;
  }
  // 6.
  bool result = false;
  if (owns() && scope.isCurrent() && origin()) {
    if (done && *done) {
      // The scope from the start is passed on, so the completion is reported for the account that
      // began the action.
      self->completeLocal(action, scope);
      result = true;
    } else {
      std::string key = kDeviceActionFailed;
      // The caller is asked for a reason only when perform returned without throwing; without one,
      // the general key stands.
      if (!threw && failureKey) {
        if (std::optional<std::string> given = failureKey()) key = *given;
      }
      self->_actionOverrides[id] = action->withLocalStatus(zel_status::failed);
      self->_raise(key, revision);
      self->_reportLocal(action, zel_status::failed, scope, key);
    }
  }
  // 7. A lapsed origin withdraws the "processing" state it put up.
  if (owns()) {
    if (!scope.isCurrent() || !origin()) {
      auto it = self->_actionOverrides.find(id);
      // An entry that something else wrote in the meantime is left as it is.
      if (it != self->_actionOverrides.end() && it->second == processing) {
        // Puts back what was shown before: an earlier override such as a failed one returns, and
        // without one the entry is erased so that the message's own action shows again.
        if (earlier && earlier != action) {
          it->second = earlier;
        } else {
          self->_actionOverrides.erase(it);
        }
      }
    }
    self->_busy = false;
    self->notifyListeners();
  }
  co_return result;
}

// Marks the action completed on this device, reports it and notifies the listeners. Does nothing
// for a null action or a scope that is no longer current; without a given scope, the present one
// is used.
void ZelController::completeLocal(const ZelActionPtr& action, std::optional<AccountRequestScope> accountScope) {
  if (!action) return;
  const AccountRequestScope scope = accountScope ? *accountScope : _captureScope();
  if (!scope.isCurrent()) return;
  _actionOverrides[action->id] = action->withLocalStatus(zel_status::completed);
  _reportLocal(action, zel_status::completed, scope);
  notifyListeners();
}

// ---- automatic completion

void ZelController::autoConfirmDeviceActions(ZelAutoConfirmOptions options) {
  // Completes actions whose effect has already been seen, either a screen that opened or a VPN
  // that connected. Since completed ones are skipped, calling it again with the same options does
  // not report them twice.
  const AccountRequestScope scope = options.accountScope ? *options.accountScope : _captureScope();
  if (!scope.isCurrent()) return;
  const time::WallTime now = zelNow();
  std::vector<ZelActionPtr> actions;
  // The pointers are copied first because completeLocal notifies listeners, and one that changes
  // _messages would otherwise disturb the loop.
  for (const ZelMessage& message : _messages) actions.insert(actions.end(), message.actions.begin(), message.actions.end());
  for (const ZelActionPtr& action : actions) {
    // Status, expiry and the need for confirmation come from the shown state, while kind and
    // parameters come from the action in the message.
    const ZelActionPtr shown = shownAction(action);
    if (shown->status == zel_status::completed || shown->status == zel_status::processing ||
        shown->requiresConfirmation || shown->expired(now)) {
      continue;
    }
    // The opened screen must be set before it is compared, or an action without a "screen" would
    // match a call that names none. A failed action is not completed this way.
    if (options.openedScreen && action->kind == zel_kind::appOpenScreen && shown->isPending(now) &&
        zelTextParameter(action->parameters, "screen") == options.openedScreen) {
      completeLocal(action, scope);
      continue;
    }
    if (!options.vpnConnected || action->kind != zel_kind::appVpnConnect) continue;
    // Unlike opening a screen, a connect action that failed earlier is completed too, since the
    // connection now stands.
    if (!shown->isPending(now) && shown->status != zel_status::failed) continue;
    const std::optional<std::string> wanted = zelTextParameter(action->parameters, "service_id");
    // Only two known ids that differ rule the action out: "a" wanted and "b" connected is skipped,
    // while a missing or empty wish, or an unknown connected service, lets it complete.
    if (wanted && !wanted->empty() && options.connectedServiceId && *options.connectedServiceId != *wanted) continue;
    completeLocal(action, scope);
  }
}

}  // namespace korvel::app
