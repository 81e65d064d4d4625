#include "app/widgets/checkout/gateway/gateway_unavailable_sheet.h"

#include <algorithm>
#include <any>
#include <functional>
#include <string>
#include <utility>
#include <limits>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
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

ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// An outlined choice: a label and, under it, an optional detail.
ui::WidgetPtr choiceRow(const std::string& rowKey, std::string label, std::optional<std::string> detail,
                        std::function<void()> onTap) {
  ui::WidgetList lines{
      ui::Text::create({.data = std::move(label), .style = style(15, KorvelPalette::white, ui::FontWeight::w600)})};
  if (detail) {
    lines.push_back(ui::SizedBox::create({.height = 2}));
    lines.push_back(ui::Text::create({.data = std::move(*detail), .style = style(12, KorvelPalette::caption)}));
  }
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12})),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::base,
                                       .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::muted.withOpacity(0.4), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(lines)})});
  return ui::Padding::create({.key = keyOf(rowKey),
                              .padding = ui::EdgeInsets::only({.bottom = 8}),
                              .child = pressable({.onPressed = std::move(onTap), .ringRadius = 14}, std::move(face))});
}

}  // namespace

ui::WidgetPtr GatewayUnavailableSheet::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::NavigatorState* navigator = &ui::Navigator::of(context);
  auto choose = [navigator](GatewayUnavailableChoice choice) {
    return [navigator, choice] { navigator->pop(std::any(choice)); };
  };

  ui::WidgetList children{
      ui::Center::create({.child = ui::Container::create({
          .decoration = ui::BoxDecoration{.color = KorvelPalette::muted.withOpacity(0.5),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
          .width = 36,
          .height = 4,
          .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 16})),
      })}),
      ui::Text::create({.data = texts.tr("gateway_unavailable_title"),
                        .style = style(20, KorvelPalette::white, ui::FontWeight::w700)}),
      ui::SizedBox::create({.height = 8}),
      ui::Text::create({.data = texts.tr("gateway_unavailable_text", {{"method", props.failedLabel}}),
                        .style = style(14, KorvelPalette::muted)}),
      ui::SizedBox::create({.height = 16}),
  };
  if (props.oneTimeOffer) {
    children.push_back(choiceRow(kOneTimeKey, texts.tr("gateway_unavailable_one_time", {{"method", props.oneTimeOffer->second}}),
                                 props.oneTimePrice,
                                 choose({.kind = GatewayUnavailableChoice::kOneTimeSameMethod,
                                         .method = props.oneTimeOffer->first,
                                         .oneTime = true})));
  }
  const std::size_t shown = std::min(props.alternatives.size(), kMostAlternatives);
  if (shown > 0) {
    children.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 4, .bottom = 8}),
         .child = ui::Text::create({.data = texts.tr("gateway_unavailable_other"),
                                    .style = style(13, KorvelPalette::caption, ui::FontWeight::w600)})}));
  }
  for (std::size_t i = 0; i < shown; ++i) {
    const PaymentMethodLabel& alternative = props.alternatives[i];
    children.push_back(choiceRow(kAlternativeKeyPrefix + alternative.first, alternative.second, std::nullopt,
                                 choose({.kind = GatewayUnavailableChoice::kOtherMethod, .method = alternative.first})));
  }
  children.push_back(ui::SizedBox::create({.height = 8}));
  children.push_back(PrimaryTextButton::create(
      {.key = keyOf(kRetryKey),
       .label = texts.tr("gateway_unavailable_retry", {{"method", props.failedLabel}}),
       .onPressed = choose({.kind = GatewayUnavailableChoice::kRetrySameMethod, .method = props.failedMethod}),
       .width = std::numeric_limits<double>::infinity(),
       .height = 48,
       .fontSize = 15}));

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
                 .child = ui::SingleChildScrollView::create(
                     {.child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(20, 12, 20, 20),
                                                    .child = ui::Column::create(
                                                        {.mainAxisSize = ui::MainAxisSize::min,
                                                         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                         .children = std::move(children)})})})})})});
}

toolkit::async::Future<std::optional<GatewayUnavailableChoice>> showGatewayUnavailableSheet(
    ui::BuildContext& context, std::vector<PaymentMethodLabel> alternatives, std::string failedMethod, std::string failedLabel,
    std::optional<PaymentMethodLabel> oneTimeOffer, std::optional<std::string> oneTimePrice) {
  ui::WidgetPtr sheet = GatewayUnavailableSheet::create({.alternatives = std::move(alternatives),
                                                         .failedMethod = std::move(failedMethod),
                                                         .failedLabel = std::move(failedLabel),
                                                         .oneTimeOffer = std::move(oneTimeOffer),
                                                         .oneTimePrice = std::move(oneTimePrice)});
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [sheet](ui::BuildContext&) { return sheet; },
                .isScrollControlled = true,
                .backgroundColor = ui::Color(0x00000000),
                .topCornerRadius = 0});
  return closed.then([](const std::any& value) { return ui::routeResultAs<GatewayUnavailableChoice>(value); });
}

}  // namespace korvel::app
