#pragma once

// NopayEndedPage: flow A's full-screen page at the end of a test drive. It sums up what the
// test drive proved (the exit, the time in the VPN, what opened, the home-country sites, the
// entry) and offers to keep the route, to sign in for the bonus, a week's trial, or to think
// it over. It records the page's events and closes with the choice; the flow acts on it.
// The back action closes it with `later`, like its close button.
//
//   std::optional<NpEndAction> a = co_await showNopayEndedPage(context, engine, *view.endInfo);

#include <memory>
#include <optional>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayEndedPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
  NopayEndInfo end;
};

class NopayEndedPage final
    : public toolkit::ui::PropsWidget<NopayEndedPage, toolkit::ui::StatefulWidget, NopayEndedPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Ended Page";
  static constexpr const char* kKey = "nopay-ended-page";
  static constexpr const char* kCloseKey = "nopay-ended-close";
  static constexpr const char* kAwayKey = "nopay-ended-away";
  static constexpr const char* kTextKey = "nopay-ended-text";
  static constexpr const char* kCheckedKey = "nopay-ended-checked";
  static constexpr const char* kKeepKey = "nopay-ended-keep";
  static constexpr const char* kKeepLineKey = "nopay-ended-keep-line";
  static constexpr const char* kBonusKey = "nopay-ended-bonus";
  static constexpr const char* kWeekKey = "nopay-ended-week";
  static constexpr const char* kTrialLineKey = "nopay-ended-trial-line";
  static constexpr const char* kThinkKey = "nopay-ended-think";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Pushes the page on a full-screen route named "Nopay Ended Page" and answers the choice it
// closed with (none when the route went without one, e.g. removed by its navigator).
toolkit::async::Future<std::optional<NpEndAction>> showNopayEndedPage(toolkit::ui::BuildContext& context,
                                                                      std::shared_ptr<NopayEngine> engine,
                                                                      NopayEndInfo end);

}  // namespace korvel::app
