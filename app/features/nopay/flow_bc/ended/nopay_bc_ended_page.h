#pragma once

// NopayBcEndedPage: the full-screen page of flows B and C at the end of a test drive. It sums
// up what the test drive proved (in flow B also the quiz's answers and the route as a scheme,
// in flow C the measured speed) and offers to keep the route, a week's trial, flow C's second
// stage where it is still open, or to think it over. It records the page's events and closes
// with the choice as a text ("keep", "card_trial", "bonus" or "later"); the flow acts on it.
// The back action closes it with "later", like its close button.
//
//   std::optional<std::string> a = co_await showNopayBcEndedPage(context, engine, end, /*flowC=*/true);

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayBcEndedPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
  NopayEndInfo end;
  // Flow C (else flow B).
  bool flowC = false;
};

class NopayBcEndedPage final
    : public toolkit::ui::PropsWidget<NopayBcEndedPage, toolkit::ui::StatefulWidget, NopayBcEndedPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Ended Page";
  static constexpr const char* kFlowCKey = "nopay-ended-c";
  static constexpr const char* kFlowBKey = "nopay-ended-b";
  static constexpr const char* kAwayKey = "nopay-ended-away";
  static constexpr const char* kTextKey = "nopay-ended-text";
  static constexpr const char* kCheckedKey = "nopay-ended-checked";
  static constexpr const char* kAnswersKey = "nopay-ended-answers";
  static constexpr const char* kSchemeKey = "nopay-ended-scheme";
  static constexpr const char* kDirectSchemeKey = "nopay-ended-scheme-direct";
  static constexpr const char* kKeepKey = "nopay-ended-keep";
  static constexpr const char* kKeepLineKey = "nopay-ended-keep-line";
  static constexpr const char* kContinueKey = "nopay-ended-continue";
  static constexpr const char* kWeekKey = "nopay-ended-week";
  static constexpr const char* kTrialLineKey = "nopay-ended-trial-line";
  static constexpr const char* kThinkKey = "nopay-ended-think";

  // The route's answers.
  static constexpr const char* kKeep = "keep";
  static constexpr const char* kCardTrial = "card_trial";
  static constexpr const char* kBonus = "bonus";
  static constexpr const char* kLater = "later";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Whether the page offers flow C's second stage: in flow C, signed in, the time ran out and
// the second stage is still open; never without the view's flow B/C part.
bool nopayBcEndedContinues(const NopayHomeView& view, const NopayEndInfo& end, bool flowC);

// Pushes the page on a full-screen route named "Nopay Ended Page" and answers the text it
// closed with (none when the route went without one, e.g. removed by its navigator).
toolkit::async::Future<std::optional<std::string>> showNopayBcEndedPage(toolkit::ui::BuildContext& context,
                                                                        std::shared_ptr<NopayEngine> engine,
                                                                        NopayEndInfo end, bool flowC);

}  // namespace korvel::app
