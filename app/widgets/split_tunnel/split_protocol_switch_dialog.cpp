/*
 * Builds the alert that asks whether to go on with another protocol, and turns the way it closes
 * into an optional bool. The show function pushes a dialog route whose builder creates the widget
 * from a copy of the plan. The widget takes its body text from that plan, and its two buttons
 * close the route with false or true. That value travels back through the route as std::any and is
 * converted to the typed answer the caller awaits.
 */
#include "app/widgets/split_tunnel/split_protocol_switch_dialog.h"

#include <any>

#include "app/widgets/buttons.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Title and body share colour, font and alignment and differ only in size and weight. The
// alignment takes effect because the column stretches its children to the full width.
ui::WidgetPtr centred(std::string text, double size, ui::FontWeight weight) {
  return ui::Text::create({.data = std::move(text),
                           .style = ui::TextStyle{.color = KorvelPalette::white,
                                                  .fontFamily = KorvelPalette::kFontFamily,
                                                  .fontSize = size,
                                                  .fontWeight = weight},
                           .textAlign = ui::TextAlign::center});
}

}  // namespace

// Stateless: everything shown comes from props.plan and the texts in the context. The button
// handlers are made with this context, which lies inside the dialog's route.
ui::WidgetPtr SplitTunnelProtocolSwitchDialog::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The minimal main axis size keeps the alert as tall as its content. Both buttons are Expanded,
  // so they share the row equally, with the 12 wide box as the gap between them.
  return ui::AlertDialog::create({
      .key = ui::ValueKey<std::string>::make(kDialogKey),
      .title = centred(texts.tr("split_tunnel_protocol_switch_title"), 20, ui::FontWeight::w700),
      .content = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {centred(splitTunnelProtocolSwitchText(props.plan, texts), 14, ui::FontWeight::w400),
                       ui::SizedBox::create({.height = 20}),
                       ui::Row::create({
                           .mainAxisAlignment = ui::MainAxisAlignment::spaceEvenly,
                           .children = {ui::Expanded::create({.child = SecondaryTextButton::create(
                                                                  {.key = ui::ValueKey<std::string>::make(kCancelKey),
                                                                   .label = texts.tr("cancel"),
                                                                   .onPressed = closeAppDialogWith(context, false)})}),
                                        ui::SizedBox::create({.width = 12}),
                                        ui::Expanded::create({.child = TriplyTextButton::create(
                                                                  {.key = ui::ValueKey<std::string>::make(kContinueKey),
                                                                   .label = texts.tr("continue"),
                                                                   .onPressed = closeAppDialogWith(context, true)})})},
                       })},
      }),
      .backgroundColor = KorvelPalette::darkSurface,
  });
}

toolkit::async::Future<std::optional<bool>> showSplitTunnelProtocolSwitchDialog(ui::BuildContext& context,
                                                                                SplitTunnelProtocolPlan plan) {
  // The plan is captured by value because the builder runs after this function may have returned,
  // and again on a rebuild. The result has to be read as bool, the type the buttons close with; a
  // close without a value gives none.
  return ui::showDialog(context, {.builder = [plan](ui::BuildContext&) {
                                    return SplitTunnelProtocolSwitchDialog::create({.plan = plan});
                                  }})
      .then([](const std::any& result) { return ui::routeResultAs<bool>(result); });
}

}  // namespace korvel::app
