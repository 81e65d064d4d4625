/*
 * Lays out the page as a background with a column that holds the app bar; the state object is
 * created in state/pair_entry_choice_state.cpp.
 */
#include "app/pages/pair_entry/pair_entry_choice_page.h"

#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PairEntryChoicePage::build(ui::BuildContext& context) const {
  const std::string title = ui::Localizations::of(context).tr("pe_trial_button");
  // Stretch gives the app bar the full width of the column.
  return PrimaryBackground::create(
      {.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = {KorvelAppBar::create(
                                        {.title = AppBarTitleText::create({.text = title})})}})});
}

}  // namespace korvel::app
