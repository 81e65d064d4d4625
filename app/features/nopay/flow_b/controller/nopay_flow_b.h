#pragma once

// NopayFlowB: flow A's controller with flow B's differences. While the route pick runs the
// user answers the quiz, whose answers become the pick's plan (there is no picking page);
// every sign-in and checkout during a running test drive runs inside a server pause (the
// live kit's pauser sends its start, a beat every 30 s and its end); the end shows flow B's
// ended page; the sign-in sheet shows flow B's words; a message after the connect tells when
// the route differs from what the quiz asked for; the time warnings reach only signed-in
// users and those who got the sign-in bonus.
//
//   auto flow = std::make_shared<NopayFlowB>(engine, callbacks);
//   co_await flow->startTapped(page);                 // quiz over the home screen, then the result
//   co_await flow->_paused(NopayPauseCause::checkout, [&] { return openCheckout(); });
//
// Its guards (start, ended page) are its own, apart from flow A's. On the UI event loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"
#include "app/features/nopay/flow_bc/live/nopay_quiz_session.h"
#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"
#include "app/features/nopay/screens/sheets/nopay_signin_sheet.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

class NopayFlowB : public NopayFlowA {
 public:
  NopayFlowB(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks, NopayFlowOptions options = {});
  ~NopayFlowB() override;

  Void startTapped(NopayPage page, NpTarget target = NpTarget::start) override;
  // Opens the quiz while the pick measures: true when it ended with a plan or was skipped.
  toolkit::async::Future<bool> beforePicking(NopayPage page,
                                             toolkit::async::Future<NopayStartResult> pending) override;
  Void onConnected(NopayPage page, NopayStartResult result) override;
  // Flow A's, inside a pause: sign-in with the cause signin.
  Void signIn(NopayPage page) override;
  // Flow A's, inside a pause: checkout for a signed-in user, else signin.
  Void keep(NopayPage page, bool preferTrial = false, NpRegisterReason reason = NpRegisterReason::keep) override;
  Void warning(NopayPage page, std::int64_t secondsLeft) override;
  Void showEnd(NopayPage page, NopayEndInfo info) override;

  // Runs `action` inside the server pause while a flow B drive runs (nested calls share one
  // pause, opened with the first caller's cause); completes with the action, its failure
  // passed on after the pause was closed.
  Void _paused(NopayPauseCause cause, std::function<Void()> action);
  // The sign-in sheet's words for flow B (screen "B9").
  NopaySigninCopy _b9(const toolkit::l10n::Localizations& texts);

  bool startBusy() const { return _startBusy; }
  bool endPageOpen() const { return _endPageOpen; }
  int pauseDepth() const { return _pauseDepth; }
  const std::shared_ptr<NopayQuizSession>& session() const { return _session; }

 protected:
  // The live engine's start with the quiz hooked into its pick; the off engine's plain start.
  toolkit::async::Future<NopayStartResult> _pendingStart(std::string attemptId, bool otherVpnAccepted) override;
  bool _picksOnPage() const override { return false; }

  NopayBcEvents& _log();

  // The quiz session of the start in progress.
  std::shared_ptr<NopayQuizSession> _session;
  bool _startBusy = false;
  int _pauseDepth = 0;
  bool _endPageOpen = false;

 private:
  using BSelf = std::shared_ptr<NopayFlowB>;
  // Where the keep flow's sign-in sheet finds this controller's words; emptied when it goes.
  using CopySlot = std::function<NopaySigninCopy(const toolkit::l10n::Localizations&)>;

  NopayFlowB(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks, NopayFlowOptions options,
             std::shared_ptr<CopySlot> slot);
  static NopayFlowOptions _withB9(NopayFlowOptions options, std::shared_ptr<NopayEngine> engine,
                                  std::shared_ptr<CopySlot> slot);
  BSelf _self();

  static toolkit::async::Task<void> startTask(BSelf self, NopayPage page, NpTarget target);
  static toolkit::async::Task<bool> quizTask(BSelf self, NopayPage page,
                                             toolkit::async::Future<NopayStartResult> pending);
  static toolkit::async::Task<void> connectedTask(BSelf self, NopayPage page, NopayStartResult result);
  static toolkit::async::Task<void> pausedTask(BSelf self, NopayPauseCause cause, std::function<Void()> action);
  static toolkit::async::Task<void> endTask(BSelf self, NopayPage page, NopayEndInfo info);

  std::optional<NopayBcEvents> _bcLog;
  std::shared_ptr<CopySlot> _copySlot;
};

}  // namespace korvel::app
