/*
 * Runs a restart from the page's question to its end and keeps the page in step with a wait that
 * lives in the RestartWaits registry. A confirmed start leads to attachRestartWait, to a countdown
 * or to a refusal status; a page that opens reaches the same attach through the registry or the
 * backend's status. The page fields restartStarting, restartUi and restartWait are the shared
 * state, and they keep a second start out. Listeners and timers hold the page weakly and look it
 * up as mounted, while the coroutines hold it strongly and test mounted() before they change it.
 */
#include "app/pages/settings/server_settings/restart/restart_flow.h"

#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/server_ops/server_operations.h"
#include "app/widgets/dialogs.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

constexpr const char* kLogTag = "server_settings";

// A slow restart is still under way, so it blocks a new start just as a running one does.
bool restartShownRunning(const ServerSettingsState& page) {
  return page.restartUi == RestartUi::running || page.restartUi == RestartUi::slow;
}

RestartUi uiOfOutcome(RestartOutcome outcome) {
  switch (outcome) {
    case RestartOutcome::done:
      return RestartUi::done;
    case RestartOutcome::rebootFailed:
      return RestartUi::rebootFailed;
    // A time-out shows the same status as a failure; the page does not tell the two apart.
    case RestartOutcome::failed:
    case RestartOutcome::timedOut:
      break;
  }
  return RestartUi::failed;
}

// The status a refused start shows (tooSoon has its own countdown).
RestartUi uiOfRefusal(RestartStartOutcome outcome) {
  switch (outcome) {
    case RestartStartOutcome::otherOperation:
      return RestartUi::otherOperation;
    case RestartStartOutcome::notReady:
      return RestartUi::notReady;
    case RestartStartOutcome::restartFailed:
      return RestartUi::rebootFailed;
    case RestartStartOutcome::unreachable:
      return RestartUi::unreachable;
    // accepted, alreadyRunning and tooSoon do not get here, because confirmAndRestart handles them
    // first.
    default:
      break;
  }
  return RestartUi::unavailable;
}

// Turns an exception into unavailable, so the caller gets a result either way and goes on to read
// the restart status. The id is taken by value because the coroutine needs its own copy while it
// is suspended.
async::Task<RestartStartResult> startRestart(std::string serviceId) {
  try {
    async::Task<RestartStartResult> starting = restartService(std::move(serviceId));
    RestartStartResult result = co_await starting;
    co_return result;
  } catch (const std::exception& e) {
    log::debug(kLogTag, std::string("restart start failed: ") + e.what());
  }
  co_return RestartStartResult::of(RestartStartOutcome::unavailable);
}

// The shared pointer keeps the page state alive during the read, even if the page closes
// meanwhile.
async::Task<void> resumeFromBackend(std::shared_ptr<ServerSettingsState> page) {
  async::Task<std::optional<RestartStatus>> reading = readRestartStatus(page->serviceId());
  const std::optional<RestartStatus> status = co_await reading;
  if (!page->mounted() || !status || !status->isInProgress()) co_return;
  // The user may have started a restart while the read was pending; attaching now would replace
  // that one.
  if (page->restartWait || page->restartStarting || restartShownRunning(*page)) co_return;
  // The wait counts from the restart's own start: one that began 200 s ago comes up slow at once
  // instead of after another 150 s.
  RestartWaitPtr wait = startRestartWait(*page, status->elapsedSeconds.value_or(0));
  attachRestartWait(*page, std::move(wait));
}

}  // namespace

toolkit::async::Task<void> confirmAndRestart(ServerSettingsState& page) {
  if (page.isShared() || !page.mounted()) co_return;
  std::shared_ptr<ServerSettingsState> self = page.self();
  async::Future<bool> asking = showRestartDialog(page);
  const bool confirmed = co_await asking;
  // Everything is tested again after the dialog: the page may have closed, or resumeFromBackend
  // may have attached a running restart while the question was open.
  if (!confirmed || !self->mounted() || self->restartStarting || restartShownRunning(*self)) co_return;
  // Set before the request goes out, so that a second confirmation stops at the test above; the
  // old status line goes at the same time.
  self->rebuild([&] {
    self->restartStarting = true;
    self->restartUi.reset();
  });
  const std::string serviceId = self->serviceId();
  async::Task<RestartStartResult> starting = startRestart(serviceId);
  RestartStartResult started = co_await starting;
  // A start that may have reached the backend: follow a restart that it reports running.
  if (started.outcome == RestartStartOutcome::unavailable || started.outcome == RestartStartOutcome::unreachable) {
    async::Task<std::optional<RestartStatus>> reading = readRestartStatus(serviceId);
    const std::optional<RestartStatus> status = co_await reading;
    // A read that gives nothing leaves the outcome as it was, and the page then shows it as a
    // refusal.
    if (status && status->isInProgress()) started = RestartStartResult::of(RestartStartOutcome::alreadyRunning);
  }
  if (started.outcome == RestartStartOutcome::accepted || started.outcome == RestartStartOutcome::alreadyRunning) {
    // The wait runs even when the page closed in between.
    RestartWaitPtr wait = startRestartWait(*self, 0);
    // attachRestartWait also clears restartStarting, so this path needs no rebuild of its own.
    if (self->mounted()) attachRestartWait(*self, std::move(wait));
    co_return;
  }
  if (!self->mounted()) co_return;
  if (started.outcome == RestartStartOutcome::tooSoon) {
    // Cleared here because startRestartCooldown sets only the status and the seconds.
    self->rebuild([&] { self->restartStarting = false; });
    startRestartCooldown(*self, started.retryAfterSeconds);
    co_return;
  }
  self->rebuild([&] {
    self->restartStarting = false;
    self->restartUi = uiOfRefusal(started.outcome);
  });
}

toolkit::async::Future<bool> showRestartDialog(ServerSettingsState& page) {
  // An unmounted page cannot show a dialog, so the caller gets a future already completed with
  // false.
  if (!page.mounted()) {
    async::Completer<bool> none;
    none.complete(false);
    return none.future();
  }
  // An empty answer does not equal true, so it counts as a refusal like an explicit no.
  return showAppConfirmDialog(page.context(), {.title = page.text("restart_vpn_confirm_title"),
                                               .message = page.text("restart_vpn_confirm_message"),
                                               .confirmText = page.text("restart_vpn_confirm_button"),
                                               .confirmKey = ui::ValueKey<std::string>::make("restart-vpn-confirm"),
                                               .cancelKey = ui::ValueKey<std::string>::make("restart-vpn-cancel")})
      .then([](const std::optional<bool>& answer) { return answer == true; });
}

RestartWaitPtr startRestartWait(ServerSettingsState& page, std::int64_t elapsedSeconds) {
  return RestartWaits::instance().waitForRestart(elapsedSeconds, page.serviceId(), page.props().restartPollInterval,
                                                 page.props().restartTimeout);
}

void attachRestartWait(ServerSettingsState& page, RestartWaitPtr wait) {
  if (!page.mounted() || !wait) return;
  // Ends the listening to an earlier wait first, so that the page follows one wait at a time.
  if (page.detachRestartWait) page.detachRestartWait();
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  auto listening = std::make_shared<async::ListenerHandle>(wait->slow().addScopedListener([weak] {
    if (std::shared_ptr<ServerSettingsState> shown = ServerSettingsState::mountedPage(weak)) onRestartSlowChanged(*shown);
  }));
  page.detachRestartWait = [listening] { listening->reset(); };
  page.rebuild([&] {
    page.restartWait = wait;
    page.restartStarting = false;
    // A joined wait may have turned slow before the listener was added, so its present value is
    // read here.
    page.restartUi = wait->slow().value() ? RestartUi::slow : RestartUi::running;
  });
  // Held weakly because the callback hangs on the wait's own future; a strong pointer there would
  // let the wait keep itself alive.
  std::weak_ptr<RestartWait> attached = wait;
  wait->outcome().onComplete([weak, attached](const async::Future<RestartOutcome>& ended) {
    std::shared_ptr<ServerSettingsState> shown = ServerSettingsState::mountedPage(weak);
    std::shared_ptr<RestartWait> same = attached.lock();
    // Comparing pointers makes the end of an earlier wait harmless to a page that has since
    // attached to another.
    if (!shown || !same || shown->restartWait != same || ended.hasError()) return;
    if (shown->detachRestartWait) shown->detachRestartWait();
    shown->detachRestartWait = nullptr;
    const RestartOutcome outcome = ended.value();
    shown->rebuild([&] {
      shown->restartWait.reset();
      shown->restartUi = uiOfOutcome(outcome);
    });
  });
}

void onRestartSlowChanged(ServerSettingsState& page) {
  if (!page.mounted() || !page.restartWait || !page.restartWait->slow().value()) return;
  // Only running turns into slow, so a status set in the meantime is not overwritten.
  if (page.restartUi != RestartUi::running) return;
  page.rebuild([&] { page.restartUi = RestartUi::slow; });
}

void resumeRestartIfRunning(ServerSettingsState& page) {
  if (!page.isManageable() || page.isShared() || !page.hasId()) return;
  std::shared_ptr<ServerSettingsState> self = page.self();
  // The registry comes first: a wait found there is joined without asking the backend.
  if (RestartWaitPtr running = RestartWaits::instance().find(page.serviceId())) {
    std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    std::weak_ptr<RestartWait> found = running;
    auto attach = [weak, found] {
      std::shared_ptr<ServerSettingsState> shown = ServerSettingsState::mountedPage(weak);
      std::shared_ptr<RestartWait> wait = found.lock();
      // A wait that ended before the first frame is no longer in the registry.
      if (shown && wait && !wait->ended()) attachRestartWait(*shown, std::move(wait));
    };
    // Attaching rebuilds the page, so it is put off until after the frame. Page and wait are held
    // weakly because either may be gone by then.
    if (ui::WidgetsBinding* binding = ui::WidgetsBinding::current()) {
      binding->addPostFrameCallback([attach](time::MonoTime) { attach(); });
    } else {
      attach();
    }
    return;
  }
  resumeFromBackend(std::move(self)).ignore();
}

void startRestartCooldown(ServerSettingsState& page, std::optional<std::int64_t> seconds) {
  // With the old timer left running, two timers would each take a second off per tick.
  page.restartCooldownTimer.cancel();
  // Absent, zero or negative seconds show the status without a countdown, and no timer clears it
  // later.
  const bool counting = seconds && *seconds >= 1;
  page.rebuild([&] {
    page.restartUi = RestartUi::tooSoon;
    if (counting) {
      page.restartCooldownSeconds = static_cast<int>(std::min<std::int64_t>(*seconds, std::numeric_limits<int>::max()));
    } else {
      page.restartCooldownSeconds.reset();
    }
  });
  if (!counting) return;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  page.restartCooldownTimer = async::Timer::periodic(std::chrono::seconds(1), [weak] {
    std::shared_ptr<ServerSettingsState> shown = ServerSettingsState::mountedPage(weak);
    if (!shown) {
      // The state can outlive its mounting; the timer is then stopped through the state itself.
      if (std::shared_ptr<ui::StateBase> state = weak.lock()) {
        static_cast<ServerSettingsState&>(*state).restartCooldownTimer.cancel();
      }
      return;
    }
    const std::optional<int> before = shown->restartCooldownSeconds;
    // From 90, the 89th tick leaves 1 and the 90th ends the countdown, so 0 is not shown. Seconds
    // cleared elsewhere end it too.
    if (!before || *before <= 1) {
      shown->restartCooldownTimer.cancel();
      shown->rebuild([&] {
        shown->restartCooldownSeconds.reset();
        // Another status may have replaced tooSoon during the countdown, and that one has to stay.
        if (shown->restartUi == RestartUi::tooSoon) shown->restartUi.reset();
      });
      return;
    }
    shown->rebuild([&] { shown->restartCooldownSeconds = *before - 1; });
  });
}

}  // namespace korvel::app
