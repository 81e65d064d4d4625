/*
 * Offers a buyer the ways on after a payment method has failed, and hands the chosen one back
 * through a future. The show function packs its arguments into one sheet widget, opens it as a
 * modal route under a height cap, and turns the route's result into an optional choice. Each
 * option button closes the route by popping a choice wrapped in std::any, while the close button
 * pops without a value. Both ends therefore have to agree on the type carried in that std::any.
 * The sheet holds no state of its own; which options appear follows from its props.
 */
#include "app/widgets/checkout/gateway/gateway_unavailable_sheet.h"

#include <algorithm>
#include <any>
#include <functional>
#include <string>
#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Keys made from equal strings compare equal, so a widget built here can be looked up with a key
// made elsewhere from the same name.
ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// A long method name or translation wraps to a second line and is then cut with an ellipsis, so a
// label cannot stretch its button without limit.
ui::WidgetPtr buttonLabel(std::string text) {
  return ui::Text::create({.data = std::move(text),
                           .style = style(15, KorvelPalette::white, ui::FontWeight::w600),
                           .textAlign = ui::TextAlign::center,
                           .maxLines = 2,
                           .overflow = ui::TextOverflow::ellipsis});
}

// A full-width option: filled in the accent, or outlined.
ui::WidgetPtr option(const std::string& optionKey, std::string label, bool filled, std::function<void()> onPressed) {
  // Shared by both looks, like the corner radius and minimum height they repeat, so a filled and
  // an outlined option line up in the list.
  const ui::EdgeInsets padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12});
  // Both arms are converted to WidgetPtr to give the conditional a single type. Label and callback
  // are moved in both arms, which is fine because just one arm is evaluated.
  ui::WidgetPtr button =
      filled ? ui::WidgetPtr(ui::FilledButton::create({.key = keyOf(optionKey),
                                         .onPressed = std::move(onPressed),
                                         .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accentFace,
                                                                  .foregroundColor = KorvelPalette::white,
                                                                  .cornerRadius = 14,
                                                                  .padding = padding,
                                                                  .minHeight = 50},
                                         .child = buttonLabel(std::move(label))}))
             : ui::WidgetPtr(ui::OutlinedButton::create({.key = keyOf(optionKey),
                                           .onPressed = std::move(onPressed),
                                           .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::white,
                                                                    .borderColor = KorvelPalette::muted.withOpacity(0.5),
                                                                    .cornerRadius = 14,
                                                                    .padding = padding,
                                                                    .minHeight = 50},
                                           .child = buttonLabel(std::move(label))}));
  // The gap below is part of the option, so callers append options one after another without
  // spacers, and an option that is left out leaves no hole.
  return ui::Padding::create({.padding = ui::EdgeInsets::only({.bottom = 10}), .child = std::move(button)});
}

}  // namespace

// Gathers the scrolling entries in a list first, because some depend on the props, then builds the
// frame around them. The order of the push_back calls is the order on screen.
ui::WidgetPtr GatewayUnavailableSheet::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Looked up once here because the button callbacks run later, without a build context. They hold
  // this plain pointer, so the navigator has to outlive them.
  ui::NavigatorState* navigator = &ui::Navigator::of(context);
  // Calling choose() closes nothing yet: it returns the callback that does so when tapped. The
  // choice is copied into that callback and goes out as exactly GatewayUnavailableChoice, the type
  // the show function asks for when it reads the route's result.
  auto choose = [navigator](GatewayUnavailableChoice choice) {
    return [navigator, choice] { navigator->pop(std::any(choice)); };
  };

  // The title stays put above the options, which scroll in a short window; a drag on the
  // title moves the sheet.
  ui::WidgetPtr title = ui::Padding::create(
      {.padding = ui::EdgeInsetsDirectional::only({.start = 20, .top = 14, .end = 10, .bottom = 8}),
       .child = ui::Row::create(
          {.crossAxisAlignment = ui::CrossAxisAlignment::start,
           .children = {ui::Expanded::create({.child = ui::Padding::create(
                                                  {.padding = ui::EdgeInsets::only({.top = 8}),
                                                   .child = ui::Text::create(
                                                       {.data = texts.tr("checkout_gateway_unavailable_title",
                                                                         {{"method", props.failedLabel}}),
                                                        .style = style(20, KorvelPalette::white, ui::FontWeight::w700)})})}),
                        ui::SizedBox::create({.width = 8}),
                        ui::IconButton::create({.key = keyOf(kCloseKey),
                                                .icon = ui::Icons::close,
                                                .onPressed = [navigator] { navigator->pop(); },
                                                .color = KorvelPalette::muted,
                                                .tooltip = texts.tr("close")})}})});
  // The body text tells the two situations apart: with no alternatives and no one-time option it
  // says that everything is down, otherwise it introduces the options below.
  ui::WidgetList children{
      ui::Text::create({.data = texts.tr(props.nothingElse() ? "checkout_gateway_all_down" : "checkout_gateway_unavailable_body"),
                        .style = style(14, KorvelPalette::muted)}),
      ui::SizedBox::create({.height = 18}),
  };
  // A price given without a one-time method has no effect, as it is read just inside this branch.
  if (props.oneTimeSameMethod) {
    const auto& [method, label] = *props.oneTimeSameMethod;
    std::string text = props.oneTimePrice
                           ? texts.tr("checkout_gateway_pay_once_price", {{"method", label}, {"price", *props.oneTimePrice}})
                           : texts.tr("checkout_gateway_pay_once", {{"method", label}});
    // The answer carries the method from the one-time pair, not failedMethod, so the caller
    // decides which id comes back. This is the one option that sets oneTime; the others leave it
    // false.
    children.push_back(option(kPayOnceKey, std::move(text), true,
                              choose({.kind = GatewayUnavailableChoice::kOneTimeSameMethod, .method = method, .oneTime = true})));
  }
  // Guards the limit here as well, whatever the caller passes: four alternatives show the first
  // three, two show both, and an empty list skips the loop.
  const std::size_t shown = std::min(props.alternatives.size(), kMostAlternatives);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& [method, label] = props.alternatives[i];
    // At most one option is filled. With PayPal and Crypto and no one-time payment, PayPal is
    // filled and Crypto outlined; with a one-time payment, that button is the filled one and both
    // of these are outlined.
    const bool filled = i == 0 && !props.oneTimeSameMethod;
    // The method id becomes part of the key, for instance "gateway-alternative-paypal", so ids
    // have to differ for the buttons to be told apart.
    children.push_back(option(kAlternativeKeyPrefix + method, texts.tr("checkout_gateway_pay_with", {{"method", label}}),
                              filled, choose({.kind = GatewayUnavailableChoice::kOtherMethod, .method = method})));
  }
  // Added outside every condition, so a retry is offered even when nothing else is. It answers
  // with the failed method's id while its text shows the label.
  children.push_back(ui::Center::create(
      {.child = ui::TextButton::create(
           {.key = keyOf(kRetryKey),
            .onPressed = choose({.kind = GatewayUnavailableChoice::kRetrySameMethod, .method = props.failedMethod}),
            .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::caption},
            .child = ui::Text::create({.data = texts.tr("checkout_gateway_retry", {{"method", props.failedLabel}}),
                                       .style = style(14, KorvelPalette::caption, ui::FontWeight::w600),
                                       .textAlign = ui::TextAlign::center})})}));

  // The caller's key wins over the default one. The identity includes the method, so failures of
  // two methods count as different notices: "stripe_card" gives "gateway_unavailable_stripe_card".
  // Inside, the outer column takes its minimum height and the Flexible part gets what the title
  // leaves, so a short list makes a short sheet and a long one scrolls under the height cap.
  return NoticeImpression::create(
      {.key = props.key ? props.key : keyOf(kKey),
       .reason = "gateway_unavailable",
       .severity = "warning",
       .presentation = "sheet",
       .identity = "gateway_unavailable_" + props.failedMethod,
       .child = ui::SafeArea::create(
           {.child = ui::Container::create(
                {.decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                                 .borderRadius = ui::BorderRadiusGeometry(
                                                     ui::BorderRadius::vertical({.top = ui::Radius::circular(24)}))},
                 .child = ui::Column::create(
                     {.mainAxisSize = ui::MainAxisSize::min,
                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                      .children = {std::move(title),
                                   ui::Flexible::create({.child = ui::SingleChildScrollView::create(
                                                             {.child = ui::Padding::create(
                                                                  {.padding = ui::EdgeInsets::fromLTRB(20, 0, 20, 16),
                                                                   .child = ui::Column::create(
                                                                       {.mainAxisSize = ui::MainAxisSize::min,
                                                                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                        .children = std::move(children)})})})})}})})})});
}

// Completes when the sheet closes, with the tapped option or with nullopt when it was closed
// without one. The strings and lists are taken by value and moved into the widget, so the caller
// need not keep them alive.
toolkit::async::Future<std::optional<GatewayUnavailableChoice>> showGatewayUnavailableSheet(
    ui::BuildContext& context, std::vector<PaymentMethodLabel> alternatives, std::string failedMethod, std::string failedLabel,
    std::optional<PaymentMethodLabel> oneTimeSameMethod, std::optional<std::string> oneTimePrice) {
  // Built once, outside the builder, which captures the pointer. If the builder runs again it
  // returns the same widget under a freshly computed height.
  ui::WidgetPtr sheet = GatewayUnavailableSheet::create({.failedMethod = std::move(failedMethod),
                                                         .failedLabel = std::move(failedLabel),
                                                         .alternatives = std::move(alternatives),
                                                         .oneTimeSameMethod = std::move(oneTimeSameMethod),
                                                         .oneTimePrice = std::move(oneTimePrice)});
  // The route's own surface is fully transparent with square corners because the sheet paints its
  // background and rounded top itself; an opaque one would show behind those corners.
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [sheet](ui::BuildContext& inner) -> ui::WidgetPtr {
                  // Read from the builder's own context rather than the caller's. A screen 720
                  // high gives a cap of 480.
                  const double height = ui::MediaQuery::sizeOf(inner).height * GatewayUnavailableSheet::kHeightFraction;
                  // This sets just an upper bound, so a sheet with few options stays smaller than
                  // the cap.
                  return ui::ConstrainedBox::create({.constraints = ui::BoxConstraints{.maxHeight = height}, .child = sheet});
                },
                .isScrollControlled = true,
                .maxWidth = GatewayUnavailableSheet::kMaxWidth,
                .backgroundColor = ui::Color(0x00000000),
                .topCornerRadius = 0});
  // Unpacks the value popped by the option callbacks. A close without a value arrives as an empty
  // std::any and comes out as nullopt.
  return closed.then([](const std::any& value) { return ui::routeResultAs<GatewayUnavailableChoice>(value); });
}

}  // namespace korvel::app
