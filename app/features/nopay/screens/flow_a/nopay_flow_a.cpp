/*
 * Runs a start of the test drive from the tap to its outcome. startTapped makes an attempt, waits
 * for an offer, records the disclosure and calls run, which starts the engine, may show the
 * picking page and hands the result to show. show answers each kind of result with events, a
 * dialog or a sheet, and a retry goes back into run, so the two call each other. The coroutines
 * hold the flow through a shared pointer. The page may disappear during a wait, so it is checked
 * again before it is used afterwards.
 */
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"

#include <chrono>
#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/events/outbox/nopay_events.h"
#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a_tasks.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_disclosure.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_keep_screens.h"
#include "app/features/nopay/screens/picking/nopay_picking_page.h"
#include "app/features/nopay/screens/sheets/nopay_unavailable_sheet.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/utils/navigation/tv_device.h"
#include "lib/crypto/uuid.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

NopayKeepFlow::Inputs keepInputs(const std::shared_ptr<NopayEngine>& engine, const NopayHomeCallbacks& callbacks,
                                 const NopayFlowOptions& options) {
  NopayKeepFlow::Inputs in{
      .engine = engine,
      .host = {.openOrderList = callbacks.openOrderList,
               .reloadServices = callbacks.reloadServices,
               .ownServiceCount = callbacks.ownServiceCount,
               .connectOwn = callbacks.connectOwn},
      .screens = nopayFlowKeepScreens(engine, callbacks),
  };
  // The hook runs last, on inputs that are already filled, so it can replace any of them before
  // the keep flow is created.
  if (options.keepInputs) options.keepInputs(in);
  return in;
}

NopaySnackLog snackLog(const NopayUiEvents& events) {
  // Copies events into the callback, which may be called after the coroutine that made it has
  // moved on.
  return [events](const std::string& id) { events.snackbar(id); };
}

}  // namespace

NopayFlowA::NopayFlowA(std::shared_ptr<NopayEngine> engine_, NopayHomeCallbacks callbacks_, NopayFlowOptions options)
    : engine(engine_ ? std::move(engine_) : std::make_shared<NopayEngineOff>()),
      callbacks(std::move(callbacks_)),
      keepFlow(NopayKeepFlow::create(keepInputs(engine, callbacks, options))),
      _options(std::move(options)) {}

// ---- helpers -------------------------------------------------------------------------------

bool NopayFlowA::_mounted(const NopayPage& page) {
  // Copes with an empty page function, a null context and a context that has left the tree. Code
  // that dereferences page() relies on this test having passed since the last wait.
  ui::BuildContext* context = page ? page() : nullptr;
  return context != nullptr && context->mounted();
}

NopayHomeView NopayFlowA::_view() const { return engine->view(); }

NopayUiEvents NopayFlowA::_events() const { return NopayUiEvents(engine->sink()); }

std::shared_ptr<NopayLiveEngine> NopayFlowA::_live() const {
  // Null for an engine of another kind, such as NopayEngineOff. The attempt helpers below then do
  // nothing.
  return std::dynamic_pointer_cast<NopayLiveEngine>(engine);
}

bool NopayFlowA::_tvMode() const { return _options.tvMode ? _options.tvMode() : TvDevice::isOn(); }

// A route that was closed in another way may still be stored here, so holding one is not enough;
// it has to be active.
bool NopayFlowA::pickingOpen() const { return _pickingRoute && _pickingRoute->isActive(); }

std::string NopayFlowA::_newAttempt() {
  const std::shared_ptr<NopayLiveEngine> live = _live();
  // Without a live engine there is no attempt to track, and the id stays empty.
  if (!live) return {};
  std::string id = _options.newAttemptId ? _options.newAttemptId() : crypto::uuidV4();
  const NopayPhase phase = live->controller()->state().phase;
  // A session that is active or paused, or a controller at work, keeps the attempt it has. The new
  // id is still returned in that case, but the outbox does not switch to it.
  const bool idle = phase != NopayPhase::active && phase != NopayPhase::paused &&
                    live->controller()->busy() == NopayBusy::none;
  // The feed may be missing, which leaves outbox null and skips beginAttempt below.
  const std::shared_ptr<NopayEvents>& outbox = live->parts().feed ? live->parts().feed->events() : nullptr;
  if (idle && outbox) outbox->beginAttempt(id);
  return id;
}

void NopayFlowA::_dropAttempt(const std::string& attemptId) {
  if (const std::shared_ptr<NopayLiveEngine> live = _live()) live->dropAttempt(attemptId);
}

void NopayFlowA::_clearStartFailure() {
  if (const std::shared_ptr<NopayLiveEngine> live = _live()) live->clearStartFailure();
}

// ---- start ---------------------------------------------------------------------------------

async::Future<void> NopayFlowA::startTapped(NopayPage page, NpTarget target) {
  // The task takes a shared pointer to the flow, which keeps it alive until the start is over. The
  // flow must therefore itself be owned by a shared_ptr.
  return Tasks::start(shared_from_this(), std::move(page), target);
}

async::Future<void> NopayFlowA::_run(NopayPage page, std::string attemptId, bool otherVpnAccepted) {
  return Tasks::run(shared_from_this(), std::move(page), std::move(attemptId), otherVpnAccepted);
}

async::Future<void> NopayFlowA::_show(NopayPage page, std::string attemptId, NopayStartResult result,
                                      bool otherVpnAccepted) {
  return Tasks::show(shared_from_this(), std::move(page), std::move(attemptId), std::move(result), otherVpnAccepted);
}

async::Future<NopayStartResult> NopayFlowA::startEngine(std::string attemptId, bool otherVpnAccepted) {
  return engine->start(std::move(attemptId), otherVpnAccepted);
}

async::Future<NopayStartResult> NopayFlowA::_pendingStart(std::string attemptId, bool otherVpnAccepted) {
  return startEngine(std::move(attemptId), otherVpnAccepted);
}

async::Future<bool> NopayFlowA::beforePicking(NopayPage, async::Future<NopayStartResult>) {
  // This version looks at neither argument and is ready at once, so run() goes straight on to its
  // own tests for the picking page.
  return async::makeReadyFuture(true);
}


async::Task<void> NopayFlowA::Tasks::start(Self self, NopayPage page, NpTarget target) {
  NopayFlowA& flow = *self;
  // A second tap returns before an attempt is made or a tap is recorded.
  if (flow._starting) co_return;
  // The guard lives as long as this coroutine, which awaits run() and the sheets and retries
  // inside it. The flag thus covers the whole start and not only its first step.
  NopayFlagGuard starting(flow._starting);
  // Made before the tap is recorded, so that the outbox has already begun the attempt when the
  // event arrives. The exits below that stop before run() drop it again.
  const std::string attemptId = flow._newAttempt();
  const NopayUiEvents events = flow._events();
  events.tap(target);
  if (!_mounted(page)) {
    flow._dropAttempt(attemptId);
    co_return;
  }
  const std::optional<NopayStartResult> early = co_await self->engine->ensureOffer();
  // A result at this point means the start ends without the engine being started: it is shown if
  // the page is still there, and the attempt is dropped either way.
  if (early) {
    if (_mounted(page)) {
      const async::Future<void> shown = flow._show(page, attemptId, *early, false);
      co_await shown;
    }
    flow._dropAttempt(attemptId);
    co_return;
  }
  if (!_mounted(page)) {
    flow._dropAttempt(attemptId);
    co_return;
  }
  // Flow A shows no separate disclosure step: the disclosure counts as accepted with the tap.
  std::optional<json::Json> disclosure = co_await nopayStartDisclosure(self->engine);
  if (!_mounted(page)) {
    flow._dropAttempt(attemptId);
    co_return;
  }
  events.disclosureShown(std::move(disclosure));
  events.disclosureAccepted();
  // From here the attempt belongs to the run, so it is not dropped on this path. A first run
  // passes false, as nobody has accepted replacing another VPN yet.
  const async::Future<void> run = flow._run(page, attemptId, false);
  co_await run;
}

async::Task<void> NopayFlowA::Tasks::run(Self self, NopayPage page, std::string attemptId, bool otherVpnAccepted) {
  NopayFlowA& flow = *self;
  // The start is requested before the picking page and awaited after it, so the page can be on
  // screen while the result is pending.
  const async::Future<NopayStartResult> pending = flow._pendingStart(attemptId, otherVpnAccepted);
  const bool picks = co_await self->beforePicking(page, pending);
  std::shared_ptr<ui::Route> pushed;
  // The mounted test comes after the wait in beforePicking and guards the dereference of page()
  // below.
  if (picks && flow._picksOnPage() && _mounted(page)) {
    pushed = showNopayPickingPage(*page(), self->engine);
    // Stored in the flow so that pickingOpen() can answer for it; the local copy lets the code
    // below tell this route from a later one.
    flow._pickingRoute = pushed;
  }
  std::exception_ptr failure;
  NopayStartResult result;
  try {
    result = co_await pending;
  } catch (...) {
    // The failure is kept instead of leaving at once, because the picking page has to close in
    // that case too. It is thrown again after the cleanup.
    failure = std::current_exception();
  }
  // The picking page closes with the start, whatever its outcome; a page reopened after a
  // collapse is a different route and closes too.
  if (pushed && pushed->isActive()) closeNopayPickingPage(pushed);
  if (flow._pickingRoute && flow._pickingRoute != pushed && flow._pickingRoute->isActive()) {
    closeNopayPickingPage(flow._pickingRoute);
  }
  // Cleared before the rethrow and before the result is shown, so no outcome leaves an old route
  // behind, and a retry starts with none.
  flow._pickingRoute.reset();
  if (failure) std::rethrow_exception(failure);
  if (!_mounted(page)) co_return;
  const async::Future<void> shown = flow._show(page, attemptId, result, otherVpnAccepted);
  co_await shown;
}

async::Task<void> NopayFlowA::Tasks::refused(Self self, NopayPage page, NopayStartResult result) {
  NopayFlowA& flow = *self;
  const NopayUiEvents events = flow._events();
  const NopayHomeView view = flow._view();
  // The offline stage is decided by the view and comes before any error in the result. It is only
  // recorded: no sheet opens from here.
  if (view.stage == NopayHomeStage::offline) {
    events.screen(NpScreen::a13, "offline");
    events.unavailable(NpUnavailable::offline);
    co_return;
  }
  const std::optional<NopayUnavailableKind> kind =
      result.error ? nopayUnavailableFor(*result.error) : std::optional<NopayUnavailableKind>();
  // No kind means that the result has no error, or one that nopayUnavailableFor does not map to a
  // sheet. The event then carries the error's code, or "none" without an error.
  if (!kind) {
    events.error("start", "refused", result.error ? std::string(wireName(result.error->code())) : "none");
    // For these two actions the refusal is recorded without a sheet; other unmapped refusals get
    // the general "later" one.
    const bool silent = result.error && (result.error->action() == NopayErrorAction::hideCard ||
                                         result.error->action() == NopayErrorAction::stopForExistingService);
    if (!silent) {
      const NopayUnavailableAction ignored =
          co_await showNopayUnavailable(*page(), self->engine, NopayUnavailableKind::later);
      (void)ignored;
    }
    co_return;
  }
  // Tests for prices before reading them, so a view without prices offers no week on the sheet.
  const bool week = view.prices && view.prices->inputs.trialAvailable();
  const NopayUnavailableAction action = co_await showNopayUnavailable(*page(), self->engine, *kind, week);
  if (!_mounted(page)) co_return;
  // The callback's argument tells the two ways in apart: false for signing in, true for signing
  // up. The tap is recorded even when the callback is not set.
  switch (action) {
    case NopayUnavailableAction::signin:
      events.tap(NpTarget::sheetLogin);
      if (self->callbacks.openSignIn) self->callbacks.openSignIn(false);
      break;
    case NopayUnavailableAction::signup:
      events.tap(NpTarget::sheetSignup);
      if (self->callbacks.openSignIn) self->callbacks.openSignIn(true);
      break;
    case NopayUnavailableAction::retry: {
      // A retry from this sheet counts as a new attempt with its own id, unlike the retries in
      // show(), which keep theirs. An earlier consent to replace another VPN is not carried over.
      const async::Future<void> run = flow._run(page, flow._newAttempt(), false);
      co_await run;
      break;
    }
    case NopayUnavailableAction::dismissed:
      break;
  }
}

async::Task<void> NopayFlowA::Tasks::show(Self self, NopayPage page, std::string attemptId, NopayStartResult result,
                           bool otherVpnAccepted) {
  NopayFlowA& flow = *self;
  const NopayUiEvents events = flow._events();
  // The branches below use page() without testing it first: run() and start() have checked it just
  // before the call, and only a wait inside a branch calls for a new check.
  switch (result.kind) {
    case NopayStartResultKind::connected: {
      // Goes through the method and not straight to the task, which keeps onConnected() the one
      // place that decides what follows a connection.
      const async::Future<void> connected = self->onConnected(page, result);
      co_await connected;
      break;
    }
    case NopayStartResultKind::pickFailed:
      events.screen(NpScreen::a10);
      break;
    case NopayStartResultKind::permissionDenied: {
      NopaySnackbars::permissionDenied(*page(), snackLog(events));
      // The snackbar above does not wait for an answer; the dialog does, and only its yes leads to
      // a retry.
      const bool retry = co_await NopayDialogs::permission(*page(), events);
      if (retry && _mounted(page)) {
        // The same attempt goes on, and otherVpnAccepted is passed through, so a consent given
        // earlier is not asked for again.
        const async::Future<void> run = flow._run(page, attemptId, otherVpnAccepted);
        co_await run;
      }
      break;
    }
    case NopayStartResultKind::sysextApproval: {
      // Handled like a denied permission: after the user's yes the same attempt runs once more.
      const bool retry = co_await NopayDialogs::sysext(*page(), events, NopaySysextIssue::approval);
      if (retry && _mounted(page)) {
        const async::Future<void> run = flow._run(page, attemptId, otherVpnAccepted);
        co_await run;
      }
      break;
    }
    case NopayStartResultKind::sysextLocation: {
      // The answer changes nothing here, so a wrong location does not lead to a new run.
      const bool ignored = co_await NopayDialogs::sysext(*page(), events, NopaySysextIssue::location);
      (void)ignored;
      break;
    }
    case NopayStartResultKind::cancelled:
      break;
    case NopayStartResultKind::otherVpn: {
      const NopayUnavailableAction action =
          co_await showNopayUnavailable(*page(), self->engine, NopayUnavailableKind::otherVpn);
      if (action == NopayUnavailableAction::retry && _mounted(page)) {
        // The only place that passes true: retrying from this sheet is the consent to start
        // despite the other VPN.
        const async::Future<void> run = flow._run(page, attemptId, true);
        co_await run;
      }
      break;
    }
    case NopayStartResultKind::refused: {
      const async::Future<void> refused = Tasks::refused(self, page, result);
      co_await refused;
      break;
    }
    case NopayStartResultKind::unreachable:
      // As with the offline stage, an unreachable API is put on record without opening a sheet.
      events.screen(NpScreen::a13, "api_unreachable");
      events.unavailable(NpUnavailable::apiUnreachable);
      break;
    case NopayStartResultKind::busy:
      events.error("start", "already_running");
      break;
  }
}

async::Task<void> NopayFlowA::Tasks::connected(Self self, NopayPage page, NopayStartResult result) {
  NopayFlowA& flow = *self;
  const NopayUiEvents events = flow._events();
  // A pair has a screen word of its own, and the single route is finished after this event.
  events.screen(result.pair ? NpScreen::a4b : NpScreen::a4);
  if (!result.pair) co_return;
  // The page may go away within this second, hence the check before the snackbar needs its
  // context.
  co_await async::delay(std::chrono::seconds(1));
  if (!_mounted(page)) co_return;
  // The view is read now and not before the delay, so entryHome is the current value.
  NopaySnackbars::pairConnected(*page(), snackLog(events), flow._view().entryHome);
}

async::Future<void> NopayFlowA::onConnected(NopayPage page, NopayStartResult result) {
  return Tasks::connected(shared_from_this(), std::move(page), std::move(result));
}

}  // namespace korvel::app
