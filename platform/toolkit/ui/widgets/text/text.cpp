#include "platform/toolkit/ui/widgets/text/text.h"

#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/text/rich_text.h"

namespace korvel::toolkit::ui {

WidgetPtr Text::build(BuildContext& context) const {
  const DefaultTextStyleData defaults = DefaultTextStyle::of(context);
  const TextStyle style = props.style ? defaults.style.merge(*props.style) : defaults.style;
  TextSpan span;
  span.style = style;
  if (props.span) {
    span.children.push_back(*props.span);
  } else {
    span.text = props.data;
  }
  double scale = 1.0;
  if (props.textScaleFactor) {
    scale = *props.textScaleFactor;
  } else if (const MediaQueryData* media = MediaQuery::maybeOf(context)) {
    scale = media->textScaleFactor;
  }
  return RichText::create({.text = std::move(span),
                           .textAlign = props.textAlign.value_or(defaults.textAlign.value_or(TextAlign::start)),
                           .textDirection = props.textDirection,
                           .softWrap = props.softWrap.value_or(defaults.softWrap),
                           .maxLines = props.maxLines ? props.maxLines : defaults.maxLines,
                           .overflow = props.overflow.value_or(defaults.overflow),
                           .textScaleFactor = scale,
                           .textWidthBasis = props.textWidthBasis,
                           .strutStyle = props.strutStyle,
                           .semanticsLabel = props.semanticsLabel});
}

std::string Text::describe() const {
  std::string out = StatelessWidget::describe();
  const std::string text = props.span ? props.span->toPlainText() : props.data;
  return out + " \"" + text + "\"";
}

}  // namespace korvel::toolkit::ui
