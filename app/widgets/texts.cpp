#include "app/widgets/texts.h"

#include <array>

#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::WidgetPtr centredText(const std::string& text, ui::Color color, double size, ui::TextAlign align,
                          std::optional<int> maxLines = std::nullopt, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Center::create({.child = ui::Text::create({
                                 .data = text,
                                 .style = ui::TextStyle{.color = color,
                                                        .fontFamily = KorvelPalette::kFontFamily,
                                                        .fontSize = size,
                                                        .fontWeight = weight},
                                 .textAlign = align,
                                 .maxLines = maxLines,
                                 .overflow = maxLines ? std::optional(ui::TextOverflow::ellipsis) : std::nullopt,
                             })});
}

}  // namespace

bool BodySimpleText::isErrorRed(ui::Color color) {
  static constexpr std::array kReds{ui::Colors::red,       ui::Colors::red50,          ui::Colors::red100,
                                    ui::Colors::red300,    ui::Colors::red700,         ui::Colors::red900,
                                    ui::Colors::redAccent, ui::Colors::redAccent100,   ui::Colors::redAccent400,
                                    ui::Colors::redAccent700};
  for (ui::Color red : kReds) {
    if (red == color) return true;
  }
  return false;
}

bool BodySimpleText::reportsNotice() const {
  return props.noticeOrigin.has_value() && (props.noticeReason.has_value() || isErrorRed(props.color));
}

ui::WidgetPtr BodySimpleText::build(ui::BuildContext&) const {
  ui::WidgetPtr text = centredText(props.text, props.color, props.fontSize, props.textAlign, props.maxLines);
  if (!reportsNotice()) return text;
  const NoticeOrigin& origin = *props.noticeOrigin;
  std::string identity = props.text;
  identity += '\x1f';
  identity += std::to_string(origin.accountRevision);
  identity += '\x1f';
  identity += origin.accountOwner;
  return NoticeImpression::create({
      .reason = props.noticeReason.value_or(kDefaultNoticeReason),
      .severity = "error",
      .presentation = "inline",
      .identity = std::move(identity),
      .isStillCurrent = [origin, relevance = props.relevanceTest] {
        if (!origin.isCurrent()) return false;
        return !relevance || relevance().value_or(true);
      },
      .child = std::move(text),
  });
}

ui::WidgetPtr BodyTitleText::build(ui::BuildContext&) const {
  return centredText(props.text, KorvelPalette::white, props.fontSize, props.textAlign, std::nullopt,
                     ui::FontWeight::w700);
}

ui::WidgetPtr AppBarTitleText::build(ui::BuildContext&) const {
  return centredText(props.text, KorvelPalette::white, 14, ui::TextAlign::center, 1, ui::FontWeight::w600);
}

std::optional<std::string> ServiceIpv6Text::shownText() const {
  const std::string address(text::trim(props.address.value_or("")));
  if (address.empty()) return props.prefixWithoutAddress ? props.prefix : std::nullopt;
  if (!props.prefix) return address;
  return *props.prefix + " " + address;
}

ui::WidgetPtr ServiceIpv6Text::build(ui::BuildContext&) const {
  const std::optional<std::string> shown = shownText();
  if (!shown) return ui::SizedBox::shrink();
  return ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = props.sideInset}),
                              .child = BodySimpleText::create(
                                  {.text = *shown, .color = KorvelPalette::muted, .fontSize = props.fontSize})});
}

}  // namespace korvel::app
