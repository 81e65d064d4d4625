/*
 * Builds the texts that name a protocol in the pill and its menu, and works out how wide the pill
 * must be to hold them. The labels and the measurement take their names from protocolShownName(),
 * and the selected label and the measurement share protocolItemStyle(), so the width follows a
 * change to either. No state is kept between calls.
 */
#include "app/widgets/home/protocol/protocol_labels.h"

#include <algorithm>

#include "app/widgets/badges.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kItemSize = 14;
// The same size, weight and font family as titleStyle() in protocol_pill.cpp, which draws the
// title; a change to one needs the other, or the measured width no longer fits.
constexpr double kTitleSize = 15;
constexpr double kMinPillWidth = 284;
// 34 + 12 + 14 + 8 + 22 + 16: the paddings, the gaps and the arrow around the two texts.
constexpr double kPillChrome = 106;

// Lays the text out without a width limit, so the result is its full single-line width, with the
// text scale included.
double lineWidth(const std::string& text, const ui::TextStyle& style, double scale, ui::TextDirection direction) {
  ui::TextPainter painter(ui::TextSpan{.text = text, .style = style}, direction);
  painter.setTextScaleFactor(scale);
  painter.setMaxLines(1);
  painter.layout();
  return painter.width();
}

}  // namespace

// Draxo is answered here before displayName() is asked, so a change to its display name does not
// show in these labels.
std::string protocolShownName(VPNProtocolType protocol) {
  if (protocol == VPNProtocolType::korvelDraxo) return "KorvelVPN";
  return std::string(displayName(protocol));
}

ui::TextStyle protocolItemStyle(ui::Color color) {
  return ui::TextStyle{.color = color,
                       .fontFamily = KorvelPalette::kFontFamily,
                       .fontSize = kItemSize,
                       .fontWeight = ui::FontWeight::w600};
}

ui::WidgetPtr protocolLabel(VPNProtocolType protocol, const ui::TextStyle& style, ui::WidgetPtr trailing) {
  ui::WidgetList children{ui::Text::create(
      {.data = protocolShownName(protocol), .style = style, .maxLines = 1, .overflow = ui::TextOverflow::ellipsis})};
  if (protocol == VPNProtocolType::korvelDraxo) {
    children.push_back(ui::SizedBox::create({.height = 3}));
    children.push_back(DraxoBadge::create({}));
  }
  // A null trailing view adds neither the gap nor a child.
  if (trailing) {
    children.push_back(ui::SizedBox::create({.height = 3}));
    children.push_back(std::move(trailing));
  }
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = std::move(children)});
}

ui::WidgetPtr selectedProtocolLabel(VPNProtocolType protocol) {
  // Without wrapping, a long name keeps its one-line width and is shrunk as a whole instead of
  // being cut; scaleDown leaves a short name at its size.
  ui::WidgetPtr text = ui::FittedBox::create(
      {.fit = ui::BoxFit::scaleDown,
       .alignment = ui::AlignmentDirectional::centerStart,
       .child = ui::Text::create(
           {.data = protocolShownName(protocol), .style = protocolItemStyle(), .softWrap = false, .maxLines = 1})});
  // With no badge to stack, the name alone is aligned to the start.
  if (protocol != VPNProtocolType::korvelDraxo) {
    return ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart, .child = text});
  }
  return ui::Column::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = {text, ui::SizedBox::create({.height = 3}), DraxoBadge::create({})}});
}

// A title 120 wide and a widest name of 90 give 120 + 106 + 90 = 316. Only names are measured; the
// badge and trailing views stand below them and do not count. With no items the widest name is 0,
// and the minimum usually decides.
double protocolPillWidth(const ProtocolPillMeasure& m) {
  double widest = 0;
  for (VPNProtocolType protocol : m.items) {
    widest = std::max(widest, lineWidth(protocolShownName(protocol), protocolItemStyle(), m.textScale, m.direction));
  }
  const double title = lineWidth(
      m.title,
      ui::TextStyle{
          .fontFamily = KorvelPalette::kFontFamily, .fontSize = kTitleSize, .fontWeight = ui::FontWeight::w500},
      m.textScale, m.direction);
  const double width = title + kPillChrome + widest;
  // The screen limit is applied last and so beats the minimum: on a screen 300 wide the pill gets
  // 268, not 284.
  return std::min(std::max(width, kMinPillWidth), m.screenWidth - 32);
}

}  // namespace korvel::app
