#include "platform/toolkit/ui/widgets/text/rich_text.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

ParagraphSettings RichText::settings(BuildContext& context) const {
  ParagraphSettings s;
  s.textAlign = props.textAlign;
  s.textDirection = props.textDirection ? *props.textDirection : Directionality::of(context);
  s.softWrap = props.softWrap;
  s.overflow = props.overflow;
  s.textScaleFactor = props.textScaleFactor;
  s.maxLines = props.maxLines;
  s.textWidthBasis = props.textWidthBasis;
  s.strutStyle = props.strutStyle;
  return s;
}

RenderObjectPtr RichText::createRenderObject(BuildContext& context) const {
  auto paragraph = std::make_shared<RenderParagraph>(props.text, settings(context));
  paragraph->setSemanticsLabel(props.semanticsLabel);
  return paragraph;
}

void RichText::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& r = static_cast<RenderParagraph&>(renderObject);
  r.setText(props.text);
  r.setSettings(settings(context));
  r.setSemanticsLabel(props.semanticsLabel);
}

}  // namespace korvel::toolkit::ui
