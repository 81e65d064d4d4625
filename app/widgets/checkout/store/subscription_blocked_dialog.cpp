/*
 * Opens a dialog with a centred card: a title, a text, an optional manage button and a close
 * button. showSubscriptionBlockedDialog passes onManage through the route's builder into the
 * props, and build adds the manage button only when it is set. Both buttons pop the navigator
 * found in build, and the future given to the caller completes once the dialog has closed.
 */
#include "app/widgets/checkout/store/subscription_blocked_dialog.h"

#include <any>
#include <limits>
#include <string>
#include <utility>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

}  // namespace

ui::WidgetPtr SubscriptionBlockedDialog::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Kept as a pointer so the button handlers can copy it; they run after build has returned,
  // without using the context.
  ui::NavigatorState* navigator = &ui::Navigator::of(context);
  ui::WidgetList children{
      ui::Text::create({.data = texts.tr("auto_renewal"),
                        .style = style(20, KorvelPalette::white, ui::FontWeight::w700),
                        .textAlign = ui::TextAlign::center}),
      ui::SizedBox::create({.height = 10}),
      ui::Text::create({.data = texts.tr("renewal_autorenew_store_active"),
                        .style = style(14, KorvelPalette::muted),
                        .textAlign = ui::TextAlign::center}),
      ui::SizedBox::create({.height = 20}),
  };
  if (props.onManage) {
    // A local copy lets the handler own the function instead of reaching into the props when it is
    // pressed.
    std::function<void()> manage = props.onManage;
    children.push_back(PrimaryTextButton::create({.key = keyOf(kManageKey),
                                                  .label = texts.tr("store_manage_subscription"),
                                                  .onPressed =
                                                      [navigator, manage] {
                                                        // The pop must come before manage(). It removes
                                                        // whatever route is on top, so if manage opened a
                                                        // page first, that page would be popped and the
                                                        // dialog would stay.
                                                        navigator->pop(std::any());
                                                        manage();
                                                      },
                                                  .width = std::numeric_limits<double>::infinity(),
                                                  .height = 48,
                                                  .fontSize = 15}));
  }
  children.push_back(ui::TextButton::create(
      {.key = keyOf(kCloseKey),
       .onPressed = [navigator] { navigator->pop(std::any()); },
       .style = {.foregroundColor = KorvelPalette::muted},
       .child = ui::Text::create({.data = texts.tr("close"), .style = style(14, KorvelPalette::muted)})}));
  // The minimum main size keeps the card as tall as its content. Stretching gives the texts the
  // full inner width, so their centre alignment is relative to the card.
  ui::WidgetPtr card = ui::Container::create(
      {.decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(20))},
       .child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(20, 24, 20, 12),
                                     .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                  .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                  .children = std::move(children)})})});
  // The padding of 24 keeps the card off the edges of a narrow screen, while kMaxWidth limits it
  // on a wide one. A key in the props replaces kKey.
  return ui::Center::create(
      {.key = props.key ? props.key : keyOf(kKey),
       .child = ui::Padding::create({.padding = ui::EdgeInsets::all(24),
                                     .child = ui::ConstrainedBox::create(
                                         {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
                                          .child = std::move(card)})})});
}

toolkit::async::Future<void> showSubscriptionBlockedDialog(ui::BuildContext& context, std::function<void()> onManage) {
  // The builder owns onManage and copies it into the props on each call, so it can run more than
  // once. An empty function passes through unchanged and gives a dialog with only the close
  // button.
  toolkit::async::Future<std::any> closed = ui::showDialog(
      context, {.builder = [onManage = std::move(onManage)](ui::BuildContext&) {
        return SubscriptionBlockedDialog::create({.onManage = onManage});
      }});
  // Both buttons pop with an empty value, and it is dropped here: the caller learns that the
  // dialog closed, not which button closed it.
  return closed.then([](const std::any&) {});
}

}  // namespace korvel::app
