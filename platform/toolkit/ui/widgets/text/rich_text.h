#pragma once

// RichText: shows a TextSpan tree as it is (RenderParagraph): no inherited style, no
// inherited text scale. Text (text.h) is what screens normally use; it fills these in from
// DefaultTextStyle and MediaQuery and builds a RichText.
//
//   RichText::create({.text = TextSpan{.children = {{.text = "Kill switch "},
//                      {.text = "on", .style = TextStyle{.color = green}}}}})
//
// Without a textDirection the paragraph follows the enclosing Directionality. Its text (or
// semanticsLabel) is its label in the semantics tree.

#include <optional>
#include <string>

#include "platform/toolkit/ui/rendering/text/render_paragraph.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct RichTextProps {
  KeyRef key;
  TextSpan text;
  TextAlign textAlign = TextAlign::start;
  std::optional<TextDirection> textDirection;
  bool softWrap = true;
  std::optional<int> maxLines;
  TextOverflow overflow = TextOverflow::clip;
  double textScaleFactor = 1.0;
  TextWidthBasis textWidthBasis = TextWidthBasis::parent;
  std::optional<StrutStyle> strutStyle;
  // What the semantics tree says instead of the text; unset: the text.
  std::optional<std::string> semanticsLabel;
};

class RichText final : public PropsWidget<RichText, LeafRenderObjectWidget, RichTextProps> {
 public:
  using PropsWidget::PropsWidget;
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;

 private:
  ParagraphSettings settings(BuildContext& context) const;
};

}  // namespace korvel::toolkit::ui
