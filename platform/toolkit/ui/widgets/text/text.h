#pragma once

// Text: a run of text in one style, or a rich TextSpan tree (`span`), starting from the
// enclosing DefaultTextStyle (its style merged under this one's, and its alignment,
// wrapping, overflow and line limit where these are unset) and scaled by the user's text
// size (MediaQuery's textScaleFactor) unless textScaleFactor is given.
//
//   Text::create({.data = tr("connect"), .style = TextStyle{.fontSize = 18, .fontWeight = FontWeight::w700}})
//   Text::create({.data = name, .maxLines = 1, .overflow = TextOverflow::ellipsis})
//   Text::rich({.span = TextSpan{.children = {...}}})
//
// The text is its label in the semantics tree (semanticsLabel replaces it there); inside a
// Semantics or control that gives a label of its own, that label speaks instead.
//
// For a label that shrinks instead of wrapping, put it in a FittedBox with BoxFit::scaleDown.

#include <optional>
#include <string>

#include "platform/toolkit/ui/painting/text/text_overflow.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct TextProps {
  KeyRef key;
  std::string data;
  // Rich text instead of `data` (when set, `data` is ignored); `style` applies under it.
  std::optional<TextSpan> span;
  std::optional<TextStyle> style;
  std::optional<TextAlign> textAlign;
  std::optional<TextDirection> textDirection;
  std::optional<bool> softWrap;
  std::optional<int> maxLines;
  std::optional<TextOverflow> overflow;
  std::optional<double> textScaleFactor;
  TextWidthBasis textWidthBasis = TextWidthBasis::parent;
  std::optional<StrutStyle> strutStyle;
  // What the semantics tree says instead of the text ("3 unread" for a badge's "3").
  std::optional<std::string> semanticsLabel;
};

class Text final : public PropsWidget<Text, StatelessWidget, TextProps> {
 public:
  using PropsWidget::PropsWidget;
  static std::shared_ptr<const Text> rich(TextProps props) { return create(std::move(props)); }
  WidgetPtr build(BuildContext& context) const override;
  std::string describe() const override;
};

}  // namespace korvel::toolkit::ui
