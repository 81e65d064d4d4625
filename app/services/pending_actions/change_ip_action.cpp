/*
 * Holds one waiting change-of-IP request and one being shown, in a single queue state shared by
 * the functions here. enqueue() records the id, starts a periodic timer and writes the preference;
 * tick() leaves the timer running until the app is ready, then hands the id to show(). That runs
 * present(), which clears the preference, reads the services and opens the screen. The id counts
 * as shown until the screen closes, which holds back a later request. setScreen() must have
 * supplied both functions before anything can open.
 */
#include "app/services/pending_actions/change_ip_action.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "ChangeIpAction";

// The waiting and the shown request are kept apart, so a new id can be queued while a screen is
// open without disturbing it.
struct QueueState {
  toolkit::async::Timer timer;
  std::optional<std::string> pending;
  std::optional<std::string> showing;
  ChangeIpScreen screen;
};

QueueState& queue() {
  static QueueState state;
  return state;
}

// Also null when openServerSettings is unset. A non-null result therefore means that function can
// be called, which present() relies on.
ui::NavigatorState* rootNavigator() {
  const ChangeIpScreen& screen = queue().screen;
  return screen.rootNavigator && screen.openServerSettings ? screen.rootNavigator() : nullptr;
}

// Puts the id into the form of a notification target, for example "change_ip:42", and lets that
// parser decide, so both follow one rule for ids.
bool acceptedId(const std::string& id) { return change_ip_target::changeIpServiceId("change_ip:" + id).has_value(); }

Task<void> removePending() {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  Future<bool> removing = prefs->remove(ChangeIpAction::kPendingKey);
  co_await removing;
}

// A failed write is only logged: the request still runs from memory but would not survive a
// restart.
Task<void> writePending(std::string id) {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  Future<bool> writing = prefs->setString(ChangeIpAction::kPendingKey, std::move(id));
  if (!co_await writing) log::warning(kLogTag, "the pending change of IP did not reach the disk");
}

void showGoneNotice(ui::NavigatorState& navigator) {
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(navigator.context());
  if (messenger == nullptr) return;
  messenger->showSnackBar({.content = ui::Text::create({.data = MyAPI::tr("change_ip_vpn_gone")})}).ignore();
}

// Steps 3 to 6 of showing one request; the caller clears the id being shown.
Task<void> present(std::string id) {
  // The preference goes first, so a request that fails later, or an app that ends while the screen
  // is open, does not bring it back at the next start.
  Task<void> removing = removePending();
  co_await removing;
  Task<DataOrFailure<ActiveServiceList>> fetching = getActiveServices();
  const DataOrFailure<ActiveServiceList> services = co_await fetching;
  if (!services.isSuccess()) log::info(kLogTag, "services not read: the change of IP is dropped");
  // Looked up again after the waits, since the navigator tick() saw may have gone while the
  // services were read.
  ui::NavigatorState* navigator = rootNavigator();
  if (navigator == nullptr || !navigator->mounted()) {
    log::info(kLogTag, "the root navigator went away: the change of IP is dropped");
    co_return;
  }
  ActiveServicePtr service;
  if (services.isSuccess() && services.data()) {
    for (const ActiveServicePtr& candidate : *services.data()) {
      if (candidate && candidate->id() == id) {
        service = candidate;
        break;
      }
    }
  }
  if (!service) {
    log::info(kLogTag, "the service is not on the account: the change of IP is dropped");
    // A failed read says nothing about whether the service still exists, so the notice is kept for
    // a list that was read and lacks the id.
    if (services.isSuccess()) showGoneNotice(*navigator);
    co_return;
  }
  Future<void> closed = queue().screen.openServerSettings(*navigator, service);
  co_await closed;
}

// Catches a failure just long enough to clear the shown id, then passes it on to tick() for
// logging. Without that, one failure would block every later request.
Task<void> show(std::string id) {
  std::exception_ptr error;
  try {
    Task<void> presenting = present(id);
    co_await presenting;
  } catch (...) {
    error = std::current_exception();
  }
  // Compared first because reset() may have run during the wait, and another id may be showing by
  // now.
  if (queue().showing == id) queue().showing.reset();
  // A request that came while this one was shown waits in the preference; its timer is
  // still polling and picks it up now that nothing is shown.
  if (error) std::rethrow_exception(error);
}

void tick(const std::string& id) {
  QueueState& state = queue();
  // Returning here leaves the timer running, so the same check is repeated 500 ms later.
  if (rootNavigator() == nullptr || !MyAPI::hasAccessToken() || state.showing) return;
  state.timer.cancel();
  // Set before show() starts, so that a repeat of this id is ignored by enqueue() and other ids
  // wait.
  state.showing = id;
  if (state.pending == id) state.pending.reset();
  Future<void> shown = show(id);
  shown.onComplete([id](const Future<void>& done) {
    if (done.hasError()) log::warning(kLogTag, "showing the change of IP failed");
  });
}

// Goes through enqueue(), so a stored id is checked like a new one and is written back unchanged.
Task<void> restorePending() {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  std::optional<std::string> id = prefs->getString(ChangeIpAction::kPendingKey);
  if (!id) co_return;
  Future<void> queued = ChangeIpAction::enqueue(std::move(*id));
  co_await queued;
}

}  // namespace

Future<void> ChangeIpAction::enqueue(std::string serviceId) {
  if (!acceptedId(serviceId)) return toolkit::async::makeReadyFuture();
  QueueState& state = queue();
  // With "42" on screen, another "42" is dropped, while "43" is queued and polled until the screen
  // closes.
  if (state.showing == serviceId) return toolkit::async::makeReadyFuture();
  state.pending = serviceId;
  // One timer serves the queue: if "43" arrives before "42" is shown, the polling for "42" ends
  // here.
  state.timer.cancel();
  // The callback takes its own copy of the id, because the next line moves the original away.
  state.timer = toolkit::async::Timer::periodic(kPollPeriod, [serviceId] { tick(serviceId); });
  return writePending(std::move(serviceId));
}

Future<void> ChangeIpAction::restore() { return restorePending(); }

std::optional<std::string> ChangeIpAction::pending() { return queue().pending; }
std::optional<std::string> ChangeIpAction::showing() { return queue().showing; }

// The stored preference is left alone, so restore() can still find a request that was written.
void ChangeIpAction::reset() {
  QueueState& state = queue();
  state.timer.cancel();
  state.timer = {};
  state.pending.reset();
  state.showing.reset();
  state.screen = {};
}

void ChangeIpAction::setScreen(ChangeIpScreen screen) { queue().screen = std::move(screen); }

}  // namespace korvel::app
