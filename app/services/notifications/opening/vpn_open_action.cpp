/*
 * Keeps one request to select a VPN service on the home screen and retries it until the home page
 * takes it. A request passes from enqueue to start, which makes it the current action, stores its
 * record and starts a periodic timer; the ticks then run select, one attempt at a time. All of
 * them share one state, in which a newer request replaces the token of the older one, so code must
 * ask isCurrent again after each wait before it acts. The record is removed after a successful
 * selection and otherwise stays, and restore issues it again through enqueue.
 */
#include "app/services/notifications/opening/vpn_open_action.h"

#include <memory>
#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/opening/vpn_open_hooks.h"
#include "app/services/notifications/targets/vpn_target.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/root_navigator.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/serial_queue.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "VpnOpenAction";
// The record is two short texts; anything longer is not ours.
constexpr std::size_t kRecordBytes = 4096;

// A fresh object per action: the action is current while the state still holds its token.
using Token = std::shared_ptr<const int>;

// The scope ties the request to the account it was made for, and check is the caller's own
// optional condition. An empty check counts as true.
struct Action {
  Token token;
  std::optional<AccountRequestScope> scope;
  CurrencyTest check;
};

// current says whose request counts, timerOwner whose ticks are running and inFlight whose attempt
// is not finished. They can differ for a while: after a new request, the old timer runs on until
// its next tick or until the new one replaces it.
struct ActionState {
  Action current;
  toolkit::async::Timer timer;
  Token timerOwner;
  Token inFlight;
  // Writes and removals of the record, one after another.
  std::unique_ptr<toolkit::async::SerialQueue> mutations = std::make_unique<toolkit::async::SerialQueue>();
};

ActionState& actions() {
  static ActionState state;
  return state;
}

// A scope captured signed out stays current until somebody signs in: a request made then
// still selects for the signed-out account.
bool scopeCurrent(const AccountRequestScope& scope) { return scope.isCurrentNativeSession(); }

// An empty token is never current, so an action that is gone and a state after reset both answer
// false. The caller's check is asked last, once the token and the account have held.
bool isCurrent(const Token& token) {
  const Action& action = actions().current;
  return token && action.token == token && action.scope && scopeCurrent(*action.scope) &&
         (!action.check || action.check());
}

// Holds the token weakly, so a test kept by a handler or a queued change does not keep the action
// alive. Once the token is gone, lock gives null and the answer is false.
CurrencyTest currencyOf(Token token) {
  return [weak = std::weak_ptr<const int>(token)] { return isCurrent(weak.lock()); };
}

ui::NavigatorState* rootNavigator() { return rootNavigatorKey()->currentState<ui::NavigatorState>(); }

// Used for writing and again for the comparison before removal, so both must give the same text
// for the same id and owner. A failed write gives an empty text.
std::string recordOf(const std::string& id, const std::string& owner) {
  const json::Result<std::string> text =
      json::writeCompact(json::Json{{"id", id}, {"owner", owner}}, json::Utf8Policy::ReplaceInvalid);
  return text.ok() ? text.value() : std::string();
}

// The id of a stored record that belongs to `owner`: exactly the entries "id" (a text) and
// "owner" (equal to `owner`).
std::optional<std::string> restoredId(const std::string& text, const std::string& owner) {
  const std::optional<json::Json> record = json::readBounded(text, kRecordBytes);
  // Exactly two entries are allowed, so a record with an additional one is refused even if id and
  // owner fit. The form of the id is not checked here; enqueue does that.
  if (!record || !record->is_object() || record->size() != 2) return std::nullopt;
  const auto id = record->find("id");
  const auto recordOwner = record->find("owner");
  if (id == record->end() || !id->is_string() || recordOwner == record->end() || !recordOwner->is_string() ||
      recordOwner->get<std::string>() != owner) {
    return std::nullopt;
  }
  return id->get<std::string>();
}

using Change = std::function<Future<bool>(Preferences& prefs)>;

// The account or the request can change during either wait, so the check is repeated after both. A
// change that was already made is not undone when the last check fails; the caller just gets
// false.
Task<bool> runMutation(CurrencyTest check, Change change) {
  if (!check()) co_return false;
  // Held here until the change is done, because the change works on a plain reference to it.
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!check()) co_return false;
  Future<bool> changing = change(*prefs);
  const bool changed = co_await changing;
  co_return changed && check();
}

// Runs the change after every earlier one, while the check holds before and after opening
// the preferences; true only when the change answered true and the check still holds.
Future<bool> mutate(CurrencyTest check, Change change) {
  return actions().mutations->add(
      [check = std::move(check), change = std::move(change)]() { return runMutation(check, change); });
}

void stopTimerOf(const Token& token) {
  ActionState& state = actions();
  // An older action that ends late must not cancel the timer a newer one has started.
  if (state.timerOwner != token) return;
  state.timer.cancel();
  state.timerOwner.reset();
}

// One attempt. Each early return leaves the timer running, so the next tick tries again; just the
// full path to the end stops it. The id and token are taken by value because they are needed after
// the waits.
Task<void> select(std::string id, Token token) {
  const Action action = actions().current;
  if (action.token != token || !action.scope) co_return;
  const AccountRequestScope scope = *action.scope;
  // Remembered for comparison after the selection: if the root navigator was replaced meanwhile,
  // the screens now shown are not those this attempt started with.
  ui::NavigatorState* const navigator = rootNavigator();
  const CurrencyTest current = currencyOf(token);
  bool selected = false;
  // The home page empties its slots when it goes; a slot emptied meanwhile drops the answer.
  if (pushSelectOwnedVpnHook) {
    // A copy, because the home page may empty the slot while the handler's answer is awaited, and
    // the callable must last until then.
    const VpnOpenHook handler = pushSelectOwnedVpnHook;
    Future<bool> selecting = handler(id, scope, current);
    selected = co_await selecting;
    if (!pushSelectOwnedVpnHook) co_return;
  } else {
    // The other slot is used when there is no owned handler. Ownership is then settled here: the
    // account's services are read, guest ones are left out, and the id must occur exactly once in
    // the rest.
    Task<DataOrFailure<ActiveServiceList>> reading =
        getActiveServices({.includeFree = true, .accountScope = scope, .isCurrent = current});
    const DataOrFailure<ActiveServiceList> services = co_await reading;
    if (!isCurrent(token) || !pushSelectVpnHook || !services.isSuccess() || !services.data()) co_return;
    std::vector<std::string> ownIds;
    for (const ActiveServicePtr& service : *services.data()) {
      if (service && !service->isGuest()) ownIds.push_back(service->id());
    }
    if (ownedVpnOpenTarget(id, ownIds) != id) co_return;
    const VpnOpenHook handler = pushSelectVpnHook;
    Future<bool> selecting = handler(id, scope, current);
    selected = co_await selecting;
    if (!pushSelectVpnHook) co_return;
  }
  if (!selected || !isCurrent(token) || rootNavigator() != navigator || navigator == nullptr) co_return;
  // Signed out, start wrote no record, so there is none to remove.
  if (!scope.owner().empty()) {
    const std::string record = recordOf(id, scope.owner());
    // The removal goes through the same queue as the writes, so it sees the result of those added
    // earlier. The whole text is compared: with "9" stored in place of "42" it answers false, and
    // the attempt ends without touching the record or the screen.
    Future<bool> removing = mutate(current, [record](Preferences& prefs) -> Future<bool> {
      // A newer request's record stays.
      if (prefs.getString(VpnOpenAction::kPendingKey) != record) return toolkit::async::makeReadyFuture(false);
      return prefs.remove(VpnOpenAction::kPendingKey);
    });
    if (!co_await removing) co_return;
  }
  if (!isCurrent(token)) co_return;
  // Fetched again, since the removal was a wait during which the navigator could go away.
  ui::NavigatorState* const now = rootNavigator();
  if (now != nullptr && now->mounted()) now->popUntil([](const ui::Route& route) { return route.isFirst(); });
  stopTimerOf(token);
  log::info(kLogTag, "the service was selected on the home screen");
}

// The counter goes up at each tick of a current action, even when no attempt is possible, so it
// limits the time and not the number of attempts. With 60 allowed, the 61st tick gives up, and the
// record stays for a later restore.
void tick(const std::string& id, const Token& token, const std::shared_ptr<int>& ticks) {
  ActionState& state = actions();
  if (!isCurrent(token)) {
    stopTimerOf(token);
    return;
  }
  if (++*ticks > VpnOpenAction::kMaxTicks) {
    stopTimerOf(token);
    log::info(kLogTag, "the home screen did not select the service in time");
    return;
  }
  // An unfinished attempt of an older action also holds back a newer one: any token in inFlight
  // makes this tick pass.
  if (state.inFlight || rootNavigator() == nullptr || (!pushSelectVpnHook && !pushSelectOwnedVpnHook)) return;
  // Set before the attempt begins, so that one which finishes at once is still cleared by the
  // handler below.
  state.inFlight = token;
  Future<void> selecting = select(id, token);
  selecting.onComplete([token](const Future<void>& done) {
    // Compared first, because after a reset the place may already belong to another action's
    // attempt.
    if (actions().inFlight == token) actions().inFlight.reset();
    if (done.hasError()) log::warning(kLogTag, "a selection attempt failed; the next tick tries again");
  });
}

Task<void> start(std::string id, AccountRequestScope scope, CurrencyTest check) {
  const Token token = std::make_shared<const int>(0);
  // Replaced before the first wait, so an older request loses its currency before this one's
  // record is written.
  actions().current = Action{token, scope, check};
  if (!scope.owner().empty()) {
    const std::string record = recordOf(id, scope.owner());
    Future<bool> writing = mutate(currencyOf(token), [record](Preferences& prefs) {
      return prefs.setString(VpnOpenAction::kPendingKey, record);
    });
    // No timer starts when the record could not be stored or the request was replaced meanwhile.
    if (!co_await writing) co_return;
  }
  if (!isCurrent(token)) co_return;
  ActionState& state = actions();
  state.timer.cancel();
  state.timerOwner = token;
  // The counter is made anew here, so a repeated request for the same service gets its full time
  // again.
  state.timer = toolkit::async::Timer::periodic(
      VpnOpenAction::kRetryPeriod, [id, token, ticks = std::make_shared<int>(0)] { tick(id, token, ticks); });
}

// Works on the state as it was at the start: seen is the action current then, and a request made
// during the wait for the preferences has another token and wins over the stored record.
Task<void> restorePending() {
  const AccountRequestScope fresh = captureAccountRequestScope(MyApiAccountClient::instance());
  const Token seen = actions().current.token;
  const auto restoreCurrent = [&fresh, &seen] {
    const Action& action = actions().current;
    return fresh.isCurrent() && action.token == seen && (!action.scope || scopeCurrent(*action.scope)) &&
           (!action.check || action.check());
  };
  // Signed out there is no owner a record could belong to, so the preferences are not opened.
  if (!restoreCurrent() || fresh.owner().empty()) co_return;
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!restoreCurrent()) co_return;
  const std::optional<std::string> text = prefs->getString(VpnOpenAction::kPendingKey);
  if (!text) co_return;
  const std::optional<std::string> id = restoredId(*text, fresh.owner());
  if (!id || !restoreCurrent()) co_return;
  const Action action = actions().current;
  // An action that is still current passes on its own scope and check, so the reissued request
  // stays under the same conditions; otherwise the scope captured above is used.
  Future<void> issuing = VpnOpenAction::enqueue(*id, action.scope ? *action.scope : fresh, action.check);
  co_await issuing;
}

}  // namespace

Future<void> VpnOpenAction::enqueue(std::string serviceId, std::optional<AccountRequestScope> scope,
                                    CurrencyTest isCurrent) {
  // The id is checked by the parser of VPN payloads, with the prefix put in front, so both accept
  // the same ids. A refused id such as "042" leaves the current action as it was.
  if (!vpn_target::vpnOpenServiceId(std::string(vpn_target::kVpnPrefix) + serviceId)) {
    return toolkit::async::makeReadyFuture();
  }
  AccountRequestScope captured = scope ? *scope : captureAccountRequestScope(MyApiAccountClient::instance());
  // Checked before start, because start replaces the current action at once and an outdated
  // request must not push out a good one.
  if (!scopeCurrent(captured) || (isCurrent && !isCurrent())) return toolkit::async::makeReadyFuture();
  return start(std::move(serviceId), std::move(captured), std::move(isCurrent));
}

Future<void> VpnOpenAction::restore() { return restorePending(); }

// A timer that still runs for a replaced or signed-out action does not count, even before its next
// tick has stopped it.
bool VpnOpenAction::retrying() {
  const ActionState& state = actions();
  return state.timerOwner && state.timer.isActive() && isCurrent(state.timerOwner);
}

// Clearing the current action makes attempts and changes still under way fail their next currency
// check. The stored record is not touched, so restore can find it afterwards.
void VpnOpenAction::reset() {
  ActionState& state = actions();
  state.timer.cancel();
  state.timer = {};
  state.timerOwner.reset();
  state.inFlight.reset();
  state.current = {};
  state.mutations = std::make_unique<toolkit::async::SerialQueue>();
}

// {"3", "4"} gives one match for "4" and returns it; {"4", "4"} gives two and an empty list none,
// and both return nothing.
std::optional<std::string> ownedVpnOpenTarget(const std::string& id, const std::vector<std::string>& ownIds) {
  int matches = 0;
  for (const std::string& own : ownIds) {
    if (own == id) ++matches;
  }
  if (matches != 1) return std::nullopt;
  return id;
}

}  // namespace korvel::app
