#include "app/widgets/product_button.h"

#include "app/widgets/asset_image.h"
#include <cmath>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kBadgeGap = 8;

ui::TextStyle badgeStyle() {
  return ui::TextStyle{.color = KorvelPalette::white,
                       .fontFamily = KorvelPalette::kFontFamily,
                       .fontSize = 11,
                       .fontWeight = ui::FontWeight::w700};
}

ui::TextStyle rowText(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr oneLine(const std::string& text, ui::TextStyle style) {
  return ui::Text::create({.data = text, .style = std::move(style), .maxLines = 1, .overflow = ui::TextOverflow::ellipsis});
}

ui::WidgetPtr badge(const std::string& text) {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 7, .vertical = 2})),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::danger,
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(8))},
      // Laid out left to right, as it is measured: "-40%" keeps its sign in front on a
      // right-to-left page.
      .child = ui::Text::create({.data = text, .style = badgeStyle(), .textDirection = ui::TextDirection::ltr,
                                 .softWrap = false, .maxLines = 1}),
  });
}

}  // namespace

std::optional<double> saleBadgeTitleLimit(double rowWidth, double badgeWidth) {
  const double room = rowWidth - kBadgeGap - 0.7 * badgeWidth;
  if (room >= 0.4 * rowWidth && room > 0) return room;
  return std::nullopt;
}

double saleBadgeNaturalWidth(const std::string& text) {
  ui::TextPainter painter(ui::TextSpan{.text = text, .style = badgeStyle()}, ui::TextDirection::ltr);
  painter.setMaxLines(1);
  painter.layout();
  return painter.width() + 14;
}

ui::WidgetPtr ProductButton::build(ui::BuildContext& context) const {
  const ProductButtonProps& p = props;
  ui::WidgetPtr titleRow = ui::LayoutBuilder::create({.builder = [title = p.title, sale = p.saleBadge](
                                                                     ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
    ui::WidgetPtr titleText = oneLine(title, rowText(15, KorvelPalette::white, ui::FontWeight::w700));
    std::optional<double> limit;
    if (sale && std::isfinite(c.maxWidth)) limit = saleBadgeTitleLimit(c.maxWidth, saleBadgeNaturalWidth(*sale));
    if (!limit) return titleText;
    return ui::Row::create({.children = {
                                ui::ConstrainedBox::create({.constraints = ui::BoxConstraints{.maxWidth = *limit},
                                                            .child = std::move(titleText)}),
                                ui::SizedBox::create({.width = kBadgeGap}),
                                ui::Expanded::create({.child = ui::Align::create({
                                                          .alignment = ui::AlignmentDirectional::centerStart,
                                                          .child = ui::FittedBox::create(
                                                              {.fit = ui::BoxFit::scaleDown,
                                                               .alignment = ui::AlignmentDirectional::centerStart,
                                                               .child = badge(*sale)}),
                                                      })}),
                            }});
  }});

  ui::WidgetList middle{std::move(titleRow)};
  if (p.description) {
    middle.push_back(ui::Text::create({.data = *p.description,
                                       .style = rowText(12, KorvelPalette::muted),
                                       .maxLines = 2,
                                       .overflow = ui::TextOverflow::ellipsis}));
  }
  ui::WidgetList end{oneLine(p.price, rowText(15, KorvelPalette::white, ui::FontWeight::w700))};
  if (p.priceNote) end.push_back(oneLine(*p.priceNote, rowText(11, KorvelPalette::muted)));

  ui::WidgetPtr row = ui::Row::create({.children = {
                                           assetImage(context, p.selected ? kSelectedTick : kTick,
                                                            {.width = 24, .height = 24, .fit = ui::BoxFit::contain}),
                                           ui::SizedBox::create({.width = 12}),
                                           ui::Expanded::create({.child = ui::Column::create({
                                                                     .mainAxisAlignment = ui::MainAxisAlignment::center,
                                                                     .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                     .children = std::move(middle),
                                                                 })}),
                                           ui::SizedBox::create({.width = 12}),
                                           ui::Column::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                                               .crossAxisAlignment = ui::CrossAxisAlignment::end,
                                                               .children = std::move(end)}),
                                       }});
  const ui::BorderSide side = p.selected ? ui::BorderSide{.color = KorvelPalette::accent, .width = 2}
                                         : ui::BorderSide{.color = KorvelPalette::muted, .width = 1};
  ui::WidgetPtr body = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8})),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                      .border = ui::Border::all(side),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRingRadius))},
      .height = p.height,
      .child = std::move(row),
  });
  return pressable({.onPressed = p.onPressed, .ringRadius = kRingRadius}, std::move(body));
}

}  // namespace korvel::app
