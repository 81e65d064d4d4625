/*
 * Builds the subscription page's widget tree: a notice that the page is unavailable, followed by
 * what was selected, the seat count, any pending invoice and a close button. The rows are gathered
 * in display order from the props, with optional ones left out together with their spacing, and
 * then moved into a scrolling column under the app bar. Nothing here changes the page's state; the
 * one action is the button's pop.
 */
#include "app/pages/subscription/state/subscription_page_state.h"

#include <any>
#include <string>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Takes the string by value so that a caller can move its text in; the weight is regular unless
// given.
ui::WidgetPtr line(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .textAlign = ui::TextAlign::center});
}

// What the order would be: the location or the route, and the seats.
std::string orderedText(const SubscriptionPageProps& props) {
  std::string text;
  // A route wins over the single location label. With neither, the text stays empty, which build
  // takes as the sign to leave the row out.
  if (!props.selectedRoute.empty()) {
    for (const SubscriptionRouteLeg& leg : props.selectedRoute) {
      // The text is still empty at the first leg, so the arrow lands only between legs:
      // Germany/Berlin and France/Paris give "Germany · Berlin → France · Paris".
      if (!text.empty()) text += " \u2192 ";
      text += leg.country + " \u00B7 " + leg.city;
    }
  } else if (props.selectedLocationLabel) {
    text = *props.selectedLocationLabel;
  }
  return text;
}

}  // namespace

ui::WidgetPtr SubscriptionPageState::build(ui::BuildContext& context) {
  const SubscriptionPageProps& props = this->props();
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList rows{line(texts.tr("subscription_page_unavailable"), KorvelPalette::white, 18, ui::FontWeight::w600),
                      ui::SizedBox::create({.height = 12})};
  // The gap is pushed with its row, so a missing selection leaves no double space.
  if (std::string ordered = orderedText(props); !ordered.empty()) {
    rows.push_back(line(std::move(ordered), KorvelPalette::white, 15));
    rows.push_back(ui::SizedBox::create({.height = 8}));
  }
  // Only a missing quantity becomes 1; a quantity that is set is shown as it stands.
  const int seats = props.quantity.value_or(1);
  rows.push_back(line(texts.tr("subscription_page_seats", {{"count", std::to_string(seats)}}), KorvelPalette::muted, 14));
  if (props.pendingSummary) {
    rows.push_back(ui::SizedBox::create({.height = 8}));
    rows.push_back(line(texts.tr("pending_order_card_title", {{"id", props.pendingSummary->invoiceId}}),
                        KorvelPalette::muted, 14));
  }
  rows.push_back(ui::SizedBox::create({.height = 24}));
  ui::BuildContext* at = &context;
  // This button pops false, whereas a connected free order pops true, so the page's result tells
  // the two endings apart.
  rows.push_back(PrimaryTextButton::create({.key = ui::ValueKey<std::string>::make(SubscriptionPage::kCloseKey),
                                            .label = texts.tr("close"),
                                            .onPressed = [at] {
                                              if (at->mounted()) ui::Navigator::of(*at).pop(std::any(false));
                                            }}));
  // Expanded gives the scroll view the height left under the app bar, so a long list of rows
  // scrolls while the bar stays in place.
  return PrimaryBackground::create(
      {.child = ui::Column::create(
           {.key = ui::ValueKey<std::string>::make(SubscriptionPage::kPageKey),
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("subscription_page_title")})}),
                         ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                   {.padding = ui::EdgeInsets::fromLTRB(20, 16, 20, 24),
                                                    .child = ui::Column::create(
                                                        {.crossAxisAlignment = ui::CrossAxisAlignment::center,
                                                         .children = std::move(rows)})})})}})});
}

}  // namespace korvel::app
