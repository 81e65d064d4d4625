#pragma once

// PairEntryChoicePage (route name "Pair Entry Choice Page"): where the user of an automatic
// pair entry chooses the kind of entry (trial, personal, shared) for its exit. The choice
// and its checkout come with the renewal pages; for now the page is its top bar (a back
// button and the title "pe_trial_button") alone and closes without a value.
//
//   MyNavigator::pushToRight(context, PairEntryChoicePage::kRouteName,
//       PairEntryChoicePage::create({.options = *options, .storeInstall = false}));

#include "app/models/entry_options.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PairEntryChoicePageProps {
  toolkit::ui::KeyRef key;
  // The options the pair-entry watch holds for the exit.
  EntryOptions options;
  // This copy was installed from an app store (app store, test flight or play).
  bool storeInstall = false;
};

class PairEntryChoicePage final
    : public toolkit::ui::PropsWidget<PairEntryChoicePage, toolkit::ui::StatelessWidget, PairEntryChoicePageProps> {
 public:
  static constexpr const char* kRouteName = "Pair Entry Choice Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
