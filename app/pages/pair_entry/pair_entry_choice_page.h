#pragma once

// PairEntryChoicePage (route name "Pair Entry Choice Page"): where the user chooses the kind
// of paired entry for one exit service and gets it. A card per offered kind (personal,
// shared, free, in this order) with its price; the free entry is ordered on the spot, a paid
// one is bought through the subscription page. The page closes with true when a free entry
// was granted or the subscription page closed with true; its back button closes it without
// a result.
//
//   toolkit::async::Future<std::any> closed = MyNavigator::pushToRight(context,
//       PairEntryChoicePage::kRouteName,
//       PairEntryChoicePage::create({.options = *options, .storeInstall = false}));
//
// Its state is PairEntryChoiceState (state/pair_entry_choice_state.h); the view lives in
// view/, the orders in order/.

#include <optional>

#include "app/models/entry_options.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct PairEntryChoicePageProps {
  toolkit::ui::KeyRef key;
  // The options the pair-entry watch holds for the exit.
  EntryOptions options;
  // This copy was installed from an app store (app store, test flight or play); never on
  // this platform, whose install channel is unknown.
  bool storeInstall = false;
  // The account of every request; captured when the page opens when absent.
  std::optional<AccountRequestScope> accountScope;
  // The opener's own test whether the page's results are still wanted; empty counts as true.
  CurrencyTest isCurrent;
};

class PairEntryChoicePage final
    : public toolkit::ui::PropsWidget<PairEntryChoicePage, toolkit::ui::StatefulWidget, PairEntryChoicePageProps> {
 public:
  static constexpr const char* kRouteName = "Pair Entry Choice Page";
  static constexpr const char* kPageKey = "pair-entry-choice";
  static constexpr const char* kBackKey = "pair-entry-choice-back";
  static constexpr const char* kPayKey = "pair-entry-choice-pay";
  static constexpr const char* kErrorKey = "pair-entry-choice-error";
  static constexpr const char* kTrialKey = "pair-entry-choice-trial";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
