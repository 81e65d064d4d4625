#pragma once

// NopayYoursPage: the page that greets the VPN the user just bought by keeping a tested
// route (route name "Nopay Yours Page"): a large check mark, the news that the VPN is now
// theirs (connected already, or ready to connect), a word on local-direct traffic when it is
// on, the bought location as a row, and a button that closes the page.
//
//   co_await showNopayYoursPage(context, engine, plan, /*switched=*/connected, /*direct=*/homeDirect);

#include <memory>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/price/nopay_order_plan.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct NopayYoursPageProps {
  toolkit::ui::KeyRef key;
  std::shared_ptr<NopayEngine> engine;
  NopayOrderPlan plan;
  // The app did connect to the bought VPN.
  bool switched = false;
  // Local direct is on for the bought route.
  bool direct = false;
};

// What the page's location row shows of the bought plan.
struct NopayYoursRow {
  std::string title;
  std::optional<std::string> city;
  // The pair's entry city (untranslated; the page wraps it in "row_entry").
  std::optional<std::string> entryCity;
  // The exit's code in lower case, for a code of exactly two letters.
  std::optional<std::string> flag;

  friend bool operator==(const NopayYoursRow&, const NopayYoursRow&) = default;
};
NopayYoursRow nopayYoursRow(const NopayOrderPlan& plan);

class NopayYoursPage final
    : public toolkit::ui::PropsWidget<NopayYoursPage, toolkit::ui::StatefulWidget, NopayYoursPageProps> {
 public:
  static constexpr const char* kRouteName = "Nopay Yours Page";
  static constexpr const char* kKey = "nopay-yours-page";
  static constexpr const char* kTextKey = "nopay-yours-text";
  static constexpr const char* kRowKey = "nopay-yours-row";
  static constexpr const char* kGoKey = "nopay-yours-go";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Pushes the page; completes when it closes.
toolkit::async::Future<void> showNopayYoursPage(toolkit::ui::BuildContext& context, std::shared_ptr<NopayEngine> engine,
                                                NopayOrderPlan plan, bool switched, bool direct);

}  // namespace korvel::app
