#pragma once

// NopayQuizPage: flow B's quiz (route name "Nopay Quiz Page"), shown while the route picker
// probes the start's candidates. Up to four questions (purpose, home entry, direct sites,
// networks; the order and which ones depend on the start's facts), then a result step with
// the planned route and the modes on offer. Confirming, or skipping at any step, hands one
// pick plan to the session and closes the page with `true`; every later skip or submit is
// ignored. The system's back action never pops it: on the result it goes back to the
// networks question, on a question it skips.
//
//   NopayQuizPageOpened quiz = showNopayQuizPage(context, engine, session);
//   bool planned = co_await quiz.submitted;      // false: no plan, cancel the pick
//   quiz.remove();                               // the start's result came first

#include <chrono>
#include <functional>
#include <memory>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/flow_bc/live/nopay_quiz_session.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayQuizPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
  std::shared_ptr<NopayQuizSession> session;
};

class NopayQuizPage final
    : public toolkit::ui::PropsWidget<NopayQuizPage, toolkit::ui::StatefulWidget, NopayQuizPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Quiz Page";
  // Followed by the step number, 1 to 5: the frame of the step on screen.
  static constexpr const char* kStepKeyPrefix = "nopay-quiz-";
  static constexpr const char* kCloseKey = "nopay-quiz-close";
  static constexpr const char* kSkipKey = "nopay-quiz-skip";
  // The pause between an answer and the next step.
  static constexpr std::chrono::milliseconds kAnswerPause{160};

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

struct NopayQuizPageOpened {
  // True once the page handed a plan to the session; false when it went without one.
  toolkit::async::Future<bool> submitted;
  // Takes the page away at once while it is still open; nothing afterwards.
  std::function<void()> remove;
};

// Pushes the quiz page for this start over the current page.
NopayQuizPageOpened showNopayQuizPage(toolkit::ui::BuildContext& context, std::shared_ptr<NopayEngine> engine,
                                      std::shared_ptr<NopayQuizSession> session);

}  // namespace korvel::app
