#pragma once

// NopayFlowA: the controller between the home screen and the free test drive's engine, and
// the base of the other flow variants' controllers (NopayFlowB, NopayFlowC), which override
// some of its operations. The home hooks hold one, built by nopayFlowFor for the variant the
// server chose, and hand it the home screen's taps and the engine's moments; it answers with
// engine calls, pages, dialogs and sheets, and records the UI events.
//
//   std::shared_ptr<NopayFlowA> flow = nopayFlowFor(view.flow, engine, callbacks);   // home/flow/nopay_flow_for.h
//   co_await flow->startTapped(page, NpTarget::ring);
//   co_await flow->warning(page, 45);
//
// Every operation takes the page it was tapped on (NopayPage: its live build context, null
// once gone) and asks it again after each wait; a page that is gone ends the operation
// quietly. Each decision reads the engine's view again; nothing of it is cached. Re-entry is
// kept out by guard flags (a second start tap, a warning over an open sheet or ended page, a
// second end), and every way out of an operation clears its flag, exceptions included.
//
// Operations that run through the controller itself (keep, signIn, onConnected,
// beforePicking) are virtual so that the subclasses' versions take effect from the shared
// code. Everything runs on the UI event loop; the controller is owned by shared_ptr and keeps
// itself alive while an operation runs.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checkout/keep/nopay_keep_flow.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/engine/engine/nopay_start_result.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/home/callbacks/nopay_home_callbacks.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

class NopayLiveEngine;

// What a controller is built with besides the engine and the home page's callbacks.
struct NopayFlowOptions {
  // Adjusts the keep flow's inputs before it is made (screens, seams); empty: as built.
  std::function<void(NopayKeepFlow::Inputs&)> keepInputs;
  // The app runs in its TV-console mode; empty: the process-wide switch.
  std::function<bool()> tvMode;
  // A new attempt id; empty: a random version 4 UUID.
  std::function<std::string()> newAttemptId;
};

class NopayFlowA : public std::enable_shared_from_this<NopayFlowA> {
 public:
  using Self = std::shared_ptr<NopayFlowA>;
  using Void = toolkit::async::Future<void>;

  NopayFlowA(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks, NopayFlowOptions options = {});
  virtual ~NopayFlowA() = default;
  NopayFlowA(const NopayFlowA&) = delete;
  NopayFlowA& operator=(const NopayFlowA&) = delete;

  // The live engine or the off engine; fixed at construction.
  const std::shared_ptr<NopayEngine> engine;
  const NopayHomeCallbacks callbacks;
  // The keep-and-buy flow, made by the constructor for the engine and the page's callbacks.
  const std::shared_ptr<NopayKeepFlow> keepFlow;

  // The start button (card, ring on the offer, guest row, banner). A second tap while a
  // start is under way does nothing.
  virtual Void startTapped(NopayPage page, NpTarget target = NpTarget::start);
  // The start for an attempt: the engine's start, the quiz or picking page while it runs,
  // the reaction to its result.
  toolkit::async::Future<NopayStartResult> startEngine(std::string attemptId, bool otherVpnAccepted);
  // Before the picking page, with the start's pending result: true when the page may open.
  virtual toolkit::async::Future<bool> beforePicking(NopayPage page,
                                                     toolkit::async::Future<NopayStartResult> pending);
  // The start ended connected.
  virtual Void onConnected(NopayPage page, NopayStartResult result);

  // The power ring while the test drive takes it.
  Void ringTapped(NopayPage page);
  // The trial card's main button.
  virtual Void ctaTapped(NopayPage page);
  // The trial card's change-country link (a settings link while the offer shows a problem).
  virtual Void changeCountry(NopayPage page);
  // The trial row's gear and the row itself.
  Void gearTapped(NopayPage page);
  void rowTapped(NopayPage page);
  // Pushes the picking page again unless it is open.
  virtual void reopenPicking(NopayPage page);

  // Keeps the tested route (the keep checkout; a guest on a TV goes to the sign-in page).
  virtual Void keep(NopayPage page, bool preferTrial = false, NpRegisterReason reason = NpRegisterReason::keep);
  // Signs in for the bonus, then offers the keep once.
  virtual Void signIn(NopayPage page);
  // The keep offer after the bonus; at most once per controller.
  Void promptKeepAfterBonus(NopayPage page);
  // A countdown warning with the seconds left (the last-minute sheet, or the early one).
  virtual Void warning(NopayPage page, std::int64_t secondsLeft);
  // The end of the test drive: the ended page and what its answer leads to.
  virtual Void showEnd(NopayPage page, NopayEndInfo info);

  // Guards, for the hooks and for tests.
  bool starting() const { return _starting; }
  bool lastMinuteOpen() const { return _lastMinuteOpen; }
  bool endShowing() const { return _endShowing; }
  bool pickingOpen() const;

 protected:
  // Runs a start for the attempt and reacts to its result.
  Void _run(NopayPage page, std::string attemptId, bool otherVpnAccepted = false);
  // The reaction to a start's result.
  Void _show(NopayPage page, std::string attemptId, NopayStartResult result, bool otherVpnAccepted);
  // The start _run waits for; flow B starts with its quiz here.
  virtual toolkit::async::Future<NopayStartResult> _pendingStart(std::string attemptId, bool otherVpnAccepted);
  // Whether _run and reopenPicking show the picking page (flow B: no).
  virtual bool _picksOnPage() const { return true; }
  // Turns the VPN back on after vpnOff; a refusal shows the system-extension dialog or the
  // unavailable sheet.
  Void _turnOn(NopayPage page);

  // A new attempt id, opened in the event outbox when nothing runs (live engine); the off
  // engine's is empty.
  std::string _newAttempt();
  // Ends an attempt that never reached _run (live engine only).
  void _dropAttempt(const std::string& attemptId);
  // Clears the live engine's start-failure marks and lets it notify.
  void _clearStartFailure();
  // The engine's view, read now.
  NopayHomeView _view() const;
  NopayUiEvents _events() const;
  // The live engine, null for the off engine.
  std::shared_ptr<NopayLiveEngine> _live() const;
  bool _tvMode() const;
  static bool _mounted(const NopayPage& page);

  bool _starting = false;
  std::shared_ptr<toolkit::ui::Route> _pickingRoute;
  bool _lastMinuteOpen = false;
  bool _earlyShown = false;
  bool _keepPrompted = false;
  bool _endShowing = false;
  NopayFlowOptions _options;

 private:
  // The operations' coroutines.
  struct Tasks;
};

// True when the page lies on the topmost route (or has no page route): a flow may open a page
// or sheet over it.
bool nopayQuizMayOpen(toolkit::ui::BuildContext& context);

}  // namespace korvel::app
