#pragma once

// NopayFlowC: the controller of a flow C test drive, flow A's controller with a second stage.
// Every user gets a first stage of a few minutes; a guest unlocks a second stage by signing
// in, after which the tested route can be kept. Once the tunnel is up it opens the test drive
// page (checks, ladder, keep and sign-in); at the end of the first stage a guest who can still
// get the bonus meets the sign-in gate instead of the ended page; a sign-in from the gate, the
// test drive page, the card or the ended page leads into the second stage, which the flow B/C
// kit brings up (NopayBcLive::resumeStage2).
//
//   auto flow = std::make_shared<NopayFlowC>(engine, callbacks);
//   co_await flow->startTapped(page);                 // flow A's start and picking page
//   co_await flow->showEnd(page, end);                // gate or ended page, then what follows
//
// Its own guards (a start tap being handled, the end handling running) are separate from flow
// A's and cleared on every way out, failures included; the failure is passed on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/nopay/checkout/keep/nopay_keep_flow.h"
#include "app/features/nopay/engine/engine/nopay_bc_kit.h"
#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/flow_bc/events/nopay_bc_events.h"
#include "app/features/nopay/home/callbacks/nopay_home_callbacks.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"
#include "app/models/login_auto_start.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

// Seams over what flow C reaches beyond flow A; each empty one is the app's own.
struct NopayFlowCSeams {
  // The flow B/C kit the second stage runs through; empty: the live engine's kit (none with
  // the off engine).
  std::function<std::shared_ptr<NopayBcKit>()> kit;
  // Reports the end as seen; empty: the live engine's (nothing with the off engine).
  std::function<toolkit::async::Future<void>()> endSeen;
  // Opens the sign-in page on `page` and completes when it closes: with a provider, the
  // sign-in that starts it at once; without, the e-mail sign-up or sign-in form. Empty: the
  // home page's opener for the e-mail forms, the sign-in page with its automatic start for
  // a provider.
  std::function<toolkit::async::Future<void>(toolkit::ui::BuildContext& page, std::optional<LoginAutoStart> provider,
                                             bool signUp)>
      signInPage;
};

class NopayFlowC final : public NopayFlowA {
 public:
  // The country link leads to the sign-in from this many seconds left of the first stage.
  static constexpr std::int64_t kBonusHintSeconds = 120;
  static constexpr const char* kStage2SnackId = "stage2";
  static constexpr const char* kStage2FailedSnackId = "stage2_failed";

  NopayFlowC(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks, NopayFlowOptions options = {},
             NopayFlowCSeams seams = {});

  Void startTapped(NopayPage page, NpTarget target = NpTarget::start) override;
  Void ctaTapped(NopayPage page) override;
  Void changeCountry(NopayPage page) override;
  Void onConnected(NopayPage page, NopayStartResult result) override;
  Void showEnd(NopayPage page, NopayEndInfo info) override;
  Void warning(NopayPage page, std::int64_t secondsLeft) override;

  // Opens the sign-in for the second stage (with a provider: that provider at once, else the
  // e-mail sign-up form, or the sign-in form when signUp is false) and, when the user comes
  // back signed in, the second stage.
  Void signInForStage2(NopayPage page, std::optional<LoginAutoStart> provider = std::nullopt, bool signUp = true);
  // Opens the test drive page unless it is open. Completes at once.
  Void openDrive(NopayPage page);

  bool startBusy() const { return _startBusy; }
  bool endBusy() const { return _endBusy; }
  // The test drive page is open.
  bool driveOpen() const;

 protected:
  // The sign-in gate and what its choice leads to.
  Void _gate(NopayPage page);
  // The second stage: the kit's resume, then the snackbar, the page and the keep offer.
  Void _stage2(NopayPage page);

 private:
  using SelfC = std::shared_ptr<NopayFlowC>;

  static toolkit::async::Task<void> startTask(SelfC self, NopayPage page, NpTarget target);
  static toolkit::async::Task<void> gateTask(SelfC self, NopayPage page);
  static toolkit::async::Task<void> signInTask(SelfC self, NopayPage page, std::optional<LoginAutoStart> provider,
                                               bool signUp);
  static toolkit::async::Task<void> stage2Task(SelfC self, NopayPage page);
  static toolkit::async::Task<void> endTask(SelfC self, NopayPage page, NopayEndInfo info);
  static toolkit::async::Task<void> endRun(SelfC self, NopayPage page, NopayEndInfo info);

  SelfC _self();
  const NopayBcEvents& _bcLog();
  std::shared_ptr<NopayBcKit> _kit() const;
  toolkit::async::Future<void> _endSeen() const;
  // The ladder stage of the view's flow B/C part; `without` when the view has none.
  static int _ladder(const NopayHomeView& view, int without);
  void _closeDrive();

  std::optional<NopayBcEvents> _log;
  bool _startBusy = false;
  bool _endBusy = false;
  std::shared_ptr<toolkit::ui::Route> _driveRoute;
  NopayFlowCSeams _seams;
};

}  // namespace korvel::app
