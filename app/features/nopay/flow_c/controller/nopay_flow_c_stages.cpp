// Flow C between and after its stages: the sign-in gate, the sign-in for the second stage,
// the second stage itself, and the end of the test drive.

#include <exception>
#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/ended/nopay_bc_ended_page.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_c/controller/nopay_flow_c.h"
#include "app/features/nopay/flow_c/gate/nopay_c_gate_page.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// A plain message on the page, when it has a messenger.
void snack(const NopayPage& page, const std::string& id, std::string_view key, const toolkit::l10n::Args& args = {}) {
  // The handle is asked again here because callers reach this after a wait. An empty handle or a
  // null context drops the message.
  ui::BuildContext* context = page ? page() : nullptr;
  if (context == nullptr) return;
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(*context);
  // Without localizations the raw key is shown behind its prefix, for example
  // nopay.a2c.stage2_failed.
  std::string text = texts ? npBcTr(*texts, key, args) : "nopay.a2c." + std::string(key);
  NopaySnackbars::show(*context, {}, id, std::move(text));
}

}  // namespace

// ---- the gate ------------------------------------------------------------------------------

async::Future<void> NopayFlowC::_gate(NopayPage page) { return gateTask(_self(), std::move(page)); }

async::Task<void> NopayFlowC::gateTask(SelfC self, NopayPage page) {
  ui::BuildContext* context = page ? page() : nullptr;
  if (context == nullptr) co_return;
  const std::optional<NopayGateChoice> choice = co_await showNopayCGatePage(*context, self->engine);
  const bool signIn = choice == NopayGateChoice::apple || choice == NopayGateChoice::google ||
                      choice == NopayGateChoice::email;
  // The sign-in's second stage needs the end closed on the server first.
  if (signIn) {
    co_await self->_endSeen();
  } else {
    // For keep, later and a gate closed without a choice nothing depends on the report, so it is
    // neither waited for nor allowed to fail the handling.
    self->_endSeen().ignore();
  }
  // This comes after the report, so a gate dismissed without a choice still marks the end as seen.
  if (!_mounted(page) || !choice) co_return;
  switch (*choice) {
    case NopayGateChoice::apple:
      co_await self->signInForStage2(page, LoginAutoStart::apple, false);
      break;
    case NopayGateChoice::google:
      co_await self->signInForStage2(page, LoginAutoStart::google, false);
      break;
    case NopayGateChoice::email:
      // The defaults apply here: no provider and signUp true, which opens the e-mail sign-up form.
      co_await self->signInForStage2(page);
      break;
    case NopayGateChoice::keep:
      co_await self->keep(page);
      break;
    case NopayGateChoice::later:
      break;
  }
}

// ---- sign-in and the second stage ------------------------------------------------------------

async::Future<void> NopayFlowC::signInForStage2(NopayPage page, std::optional<LoginAutoStart> provider, bool signUp) {
  return signInTask(_self(), std::move(page), provider, signUp);
}

async::Task<void> NopayFlowC::signInTask(SelfC self, NopayPage page, std::optional<LoginAutoStart> provider,
                                         bool signUp) {
  // Logged before the page is looked up, so the event is sent even when the page is gone and no
  // sign-in opens.
  self->_events().registerShown(NpRegisterReason::bonus);
  ui::BuildContext* context = page ? page() : nullptr;
  if (context == nullptr) co_return;
  co_await self->_seams.signInPage(*context, provider, signUp);
  // The sign-in page returns no result, so the view read after it closes tells whether the user
  // came back signed in.
  if (!_mounted(page) || !self->_view().signedIn) co_return;
  co_await self->_stage2(page);
}

async::Future<void> NopayFlowC::_stage2(NopayPage page) { return stage2Task(_self(), std::move(page)); }

async::Task<void> NopayFlowC::stage2Task(SelfC self, NopayPage page) {
  const std::shared_ptr<NopayBcKit> kit = self->_kit();
  if (!kit) co_return;
  // Must be read before the resume, which can change the stage. A test drive with 90 seconds left
  // counts as running and gets the "more" text; a resume after the end gets the plain text and the
  // test drive page.
  const bool wasRunning = self->_view().stage == NopayHomeStage::running;
  const bool running = co_await kit->resumeStage2();
  if (!_mounted(page)) co_return;
  const NopayHomeView view = self->_view();
  if (!running) {
    snack(page, kStage2FailedSnackId, "stage2_failed");
    co_return;
  }
  // The kit can report running while the ladder is still on stage 1; nothing is announced then. A
  // view without bcView counts as 0 and leaves here too, which is what lets the lines below read
  // bcView.
  if (_ladder(view, 0) <= 1) co_return;
  self->_bcLog().stage2Snackbar();
  snack(page, kStage2SnackId, wasRunning ? "c6_snack_more" : "c6_snack",
        {{"m", std::to_string(view.bcView->stage2Minutes)}});
  if (!wasRunning) self->openDrive(page).ignore();
  if (_mounted(page)) co_await self->promptKeepAfterBonus(page);
}

// ---- the end -------------------------------------------------------------------------------

async::Future<void> NopayFlowC::showEnd(NopayPage page, NopayEndInfo info) {
  return endTask(_self(), std::move(page), std::move(info));
}

async::Task<void> NopayFlowC::endTask(SelfC self, NopayPage page, NopayEndInfo info) {
  // A second end during the handling completes at once and shows nothing. The flag is set before
  // the first wait, so two calls in a row cannot both pass.
  if (self->_endBusy) co_return;
  self->_endBusy = true;
  std::exception_ptr failure;
  try {
    co_await endRun(self, std::move(page), std::move(info));
  } catch (...) {
    // Held until the guard is cleared, so that one reset serves both success and failure.
    failure = std::current_exception();
  }
  self->_endBusy = false;
  if (failure) std::rethrow_exception(failure);
}

async::Task<void> NopayFlowC::endRun(SelfC self, NopayPage page, NopayEndInfo info) {
  // Goes first, so the gate or ended page does not open above the test drive page.
  self->_closeDrive();
  const NopayHomeView view = self->_view();
  // All conditions must hold for the gate: a guest on ladder stage 0 or 1 whose time expired with
  // the bonus available gets it, while the same guest with reason "stopped" gets the ended page.
  if (view.bcView && !view.signedIn && info.reason == "expired" && _ladder(view, 1) <= 1 && view.bonusAvailable) {
    co_await self->_gate(page);
    co_return;
  }
  ui::BuildContext* context = page ? page() : nullptr;
  if (context == nullptr) co_return;
  const std::optional<std::string> answer = co_await showNopayBcEndedPage(*context, self->engine, info, true);
  if (answer == NopayBcEndedPage::kBonus) {
    // A failed report leaves through endTask here, and the second stage is not tried.
    co_await self->_endSeen();
    if (_mounted(page)) co_await self->_stage2(page);
    co_return;
  }
  self->_endSeen().ignore();
  if (!_mounted(page)) co_return;
  if (answer == NopayBcEndedPage::kKeep || answer == NopayBcEndedPage::kCardTrial) {
    co_await self->keep(page, answer == NopayBcEndedPage::kCardTrial);
  }
}

}  // namespace korvel::app
