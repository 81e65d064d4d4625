#include "app/features/nopay/flow_b/controller/nopay_flow_b.h"

#include <exception>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/flow_b/quiz/nopay_b5_plan.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"
#include "app/features/nopay/flow_b/quiz_page/nopay_quiz_page.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_disclosure.h"
#include "app/features/nopay/screens/flow_a/nopay_flow_keep_screens.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/async/when.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

NopayFlowB::NopayFlowB(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks, NopayFlowOptions options)
    : NopayFlowB(std::move(engine), std::move(callbacks), std::move(options), std::make_shared<CopySlot>()) {}

NopayFlowB::NopayFlowB(std::shared_ptr<NopayEngine> engine, NopayHomeCallbacks callbacks, NopayFlowOptions options,
                       std::shared_ptr<CopySlot> slot)
    : NopayFlowA(engine, std::move(callbacks), _withB9(std::move(options), engine, slot)), _copySlot(std::move(slot)) {
  *_copySlot = [this](const toolkit::l10n::Localizations& texts) { return _b9(texts); };
}

NopayFlowB::~NopayFlowB() {
  // The keep flow may outlive this controller; its sheet then shows the common words.
  *_copySlot = nullptr;
}

NopayFlowOptions NopayFlowB::_withB9(NopayFlowOptions options, std::shared_ptr<NopayEngine> engine,
                                     std::shared_ptr<CopySlot> slot) {
  std::function<void(NopayKeepFlow::Inputs&)> outer = std::move(options.keepInputs);
  options.keepInputs = [outer, engine, slot](NopayKeepFlow::Inputs& in) {
    // Flow A's screens stay; only the sign-in sheet gets flow B's words, read from the
    // sheet's own page when it opens.
    in.screens.signInSheet = [engine, slot](ui::BuildContext& context, NpRegisterReason reason) {
      std::optional<NopaySigninCopy> copy;
      if (*slot) copy = (*slot)(ui::Localizations::of(context));
      return showNopaySignin(context, engine, std::move(copy), reason)
          .then([](const std::optional<NopaySigninChoice>& choice) -> std::optional<NopaySignInMethod> {
            if (!choice) return std::nullopt;
            return nopaySignInMethodFor(*choice);
          });
    };
    if (outer) outer(in);
  };
  return options;
}

NopayFlowB::BSelf NopayFlowB::_self() { return std::static_pointer_cast<NopayFlowB>(shared_from_this()); }

NopayBcEvents& NopayFlowB::_log() {
  if (!_bcLog) _bcLog.emplace(_events().sink());
  return *_bcLog;
}

// ---- start ---------------------------------------------------------------------------------

NopayFlowA::Void NopayFlowB::startTapped(NopayPage page, NpTarget target) {
  if (_startBusy) return async::makeReadyFuture();
  _startBusy = true;
  return startTask(_self(), std::move(page), target);
}

async::Task<void> NopayFlowB::startTask(BSelf self, NopayPage page, NpTarget target) {
  std::exception_ptr failure;
  try {
    const std::string attemptId = self->_newAttempt();
    const NopayUiEvents events = self->_events();
    events.tap(target);
    if (!_mounted(page)) {
      self->_dropAttempt(attemptId);
    } else {
      // The engine's start makes sure of the offer itself and answers a refusal as its result.
      std::optional<json::Json> disclosure = co_await nopayStartDisclosure(self->engine);
      if (!_mounted(page)) {
        self->_dropAttempt(attemptId);
      } else {
        events.disclosureShown(std::move(disclosure));
        events.disclosureAccepted();
        async::Future<void> run = self->_run(page, attemptId);
        co_await run;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  self->_startBusy = false;
  self->_session.reset();
  if (failure) std::rethrow_exception(failure);
}

async::Future<NopayStartResult> NopayFlowB::_pendingStart(std::string attemptId, bool otherVpnAccepted) {
  std::shared_ptr<NopayBcLive> kit = NopayBcLive::of(_live());
  if (!kit) return startEngine(std::move(attemptId), otherVpnAccepted);
  _session = std::make_shared<NopayQuizSession>();
  return kit->startWithQuiz(_session, std::move(attemptId), otherVpnAccepted);
}

// ---- quiz ----------------------------------------------------------------------------------

async::Future<bool> NopayFlowB::beforePicking(NopayPage page, async::Future<NopayStartResult> pending) {
  if (!_session) return async::makeReadyFuture(true);
  return quizTask(_self(), std::move(page), std::move(pending));
}

async::Task<bool> NopayFlowB::quizTask(BSelf self, NopayPage page, async::Future<NopayStartResult> pending) {
  const std::shared_ptr<NopayQuizSession> session = self->_session;
  const async::Future<std::optional<NopayQuizStarted>> started = session->startedFuture();
  const std::size_t first = co_await async::whenAny(started, pending);
  std::optional<NopayQuizStarted> facts;
  if (first == 0 && !started.hasError()) facts = started.value();
  if (!_mounted(page)) {
    // Nobody is left to answer the quiz: the pick ends as cancelled instead of waiting.
    if (!pending.isReady()) session->cancel();
    co_return false;
  }
  if (!facts) {
    // The pick asked for its plan before any start facts: it goes on as after a skip
    // rather than waiting for a plan that nothing would hand it.
    if (!pending.isReady()) {
      session->answers = nopaySkippedAnswers(kNopayInitialQuizAnswers, 0, false);
      session->submit(nopaySkipPlan(*session->answers, session->measure));
    }
    co_return false;
  }

  if (nopayQuizMayOpen(*page())) {
    NopayQuizPageOpened quiz = showNopayQuizPage(*page(), self->engine, session);
    // The start's result may come while the page is open: the page goes, the quiz is over.
    std::function<void()> remove = quiz.remove;
    pending.onComplete([remove, session](const async::Future<NopayStartResult>&) {
      remove();
      session->cancel();
    });
    const bool planned = co_await quiz.submitted;
    if (!planned) {
      if (std::shared_ptr<NopayLiveEngine> live = self->_live()) live->controller()->cancelPick();
    }
    co_return planned;
  }

  // Another page lies over the home screen: the pick goes on without the quiz.
  self->_log().quizSkipped(0);
  session->answers = nopaySkippedAnswers(kNopayInitialQuizAnswers, 0, facts->entryHome());
  session->submit(nopaySkipPlan(*session->answers, session->measure));
  co_return true;
}

// ---- warnings and sign-in words ------------------------------------------------------------

NopayFlowA::Void NopayFlowB::warning(NopayPage page, std::int64_t secondsLeft) {
  const NopayHomeView view = _view();
  // A guest without the bonus gets no time warnings in flow B.
  if (!view.bonusGranted && !view.signedIn) return async::makeReadyFuture();
  return NopayFlowA::warning(std::move(page), secondsLeft);
}

NopaySigninCopy NopayFlowB::_b9(const toolkit::l10n::Localizations& texts) {
  _log().screen("B9");
  const std::int64_t left = _view().remainingSeconds.value_or(0);
  return NopaySigninCopy{.body = npBcTr(texts, "b9_text"),
                         .pill = npBcTr(texts, "b9_chip", {{"time", npCountdown(left)}})};
}

}  // namespace korvel::app
