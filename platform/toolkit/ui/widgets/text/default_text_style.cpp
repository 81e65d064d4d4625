#include "platform/toolkit/ui/widgets/text/default_text_style.h"

#include "platform/toolkit/ui/widgets/builders/builder.h"

namespace korvel::toolkit::ui {

bool DefaultTextStyle::updateShouldNotify(const InheritedWidget& oldWidget) const {
  return static_cast<const DefaultTextStyle&>(oldWidget).data() != data();
}

DefaultTextStyleData DefaultTextStyle::data() const {
  return {props.style, props.textAlign, props.softWrap, props.maxLines, props.overflow};
}

DefaultTextStyleData DefaultTextStyle::of(BuildContext& context) {
  const auto* w = context.dependOnInheritedWidgetOfExactType<DefaultTextStyle>();
  return w ? w->data() : DefaultTextStyleData{};
}

WidgetPtr DefaultTextStyle::merge(DefaultTextStyleMergeProps props) {
  return Builder::create({.key = props.key, .builder = [props](BuildContext& context) -> WidgetPtr {
                            const DefaultTextStyleData parent = of(context);
                            return DefaultTextStyle::create(
                                {.style = props.style ? parent.style.merge(*props.style) : parent.style,
                                 .textAlign = props.textAlign ? props.textAlign : parent.textAlign,
                                 .softWrap = props.softWrap.value_or(parent.softWrap),
                                 .maxLines = props.maxLines ? props.maxLines : parent.maxLines,
                                 .overflow = props.overflow.value_or(parent.overflow),
                                 .child = props.child});
                          }});
}

}  // namespace korvel::toolkit::ui
