/*
 * Lays out a page as a column with the app bar on top and a centred block of lines in the space
 * below it. The title is looked up in the ambient texts by its key, while the detail is drawn
 * exactly as the caller passes it, so a caller that wants it translated must do that first.
 */
#include "app/pages/link_landing/link_landing_body.h"

#include "app/widgets/korvel_app_bar.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Shared by the page and the bar's backdrop, so the two meet without a visible edge; change it in
// one place.
constexpr std::uint32_t kPageBaseColour = 0xFF0A1220;

}  // namespace

ui::WidgetPtr linkLandingBody(ui::BuildContext& context, const char* titleKey, const std::string& detail) {
  ui::WidgetList lines{ui::Text::create({.data = ui::Localizations::of(context).tr(titleKey),
                                         .style = ui::TextStyle{.color = ui::Colors::white, .fontSize = 18}})};
  // An empty detail adds neither the gap nor the second text, so the title alone stays centred.
  if (!detail.empty()) {
    lines.push_back(ui::SizedBox::create({.height = 12}));
    lines.push_back(ui::Text::create({.data = detail, .style = ui::TextStyle{.color = ui::Colors::white70}}));
  }
  // The bar gives the way back (its back button shows while the navigator can pop).
  return ui::ColoredBox::create(
      {.color = ui::Color(kPageBaseColour),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.backdropColor = ui::Color(kPageBaseColour)}),
                         ui::Expanded::create({.child = ui::Center::create({.child = ui::Column::create(
                                                   {.mainAxisSize = ui::MainAxisSize::min,
                                                    .children = std::move(lines)})})})}})});
}

}  // namespace korvel::app
