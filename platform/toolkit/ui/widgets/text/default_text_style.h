#pragma once

// DefaultTextStyle: the text style (and alignment, wrapping, overflow, line limit) that
// Text below it starts from. A Text's own style is merged over it, so a page can set the
// family and colour once and each label changes only its size or weight.
//
//   DefaultTextStyle::create({.style = TextStyle{.color = white, .fontFamily = "Raleway"}, .child = page})
//   DefaultTextStyle::merge({.style = TextStyle{.fontSize = 12}, .child = caption})   // on top of the current
//   DefaultTextStyleData defaults = DefaultTextStyle::of(context);
//
// Without any above, of() answers an empty style (the painter's defaults: 14 pixels, black,
// the registry's default family), soft wrapping, clipping, no line limit.

#include <optional>

#include "platform/toolkit/ui/painting/text/text_align.h"
#include "platform/toolkit/ui/painting/text/text_overflow.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"

namespace korvel::toolkit::ui {

struct DefaultTextStyleData {
  TextStyle style;
  std::optional<TextAlign> textAlign;
  bool softWrap = true;
  std::optional<int> maxLines;
  TextOverflow overflow = TextOverflow::clip;
  bool operator==(const DefaultTextStyleData&) const = default;
};

struct DefaultTextStyleProps {
  KeyRef key;
  TextStyle style;
  std::optional<TextAlign> textAlign;
  bool softWrap = true;
  std::optional<int> maxLines;
  TextOverflow overflow = TextOverflow::clip;
  WidgetPtr child;
};

// What DefaultTextStyle::merge changes; unset fields keep the enclosing defaults.
struct DefaultTextStyleMergeProps {
  KeyRef key;
  std::optional<TextStyle> style;
  std::optional<TextAlign> textAlign;
  std::optional<bool> softWrap;
  std::optional<int> maxLines;
  std::optional<TextOverflow> overflow;
  WidgetPtr child;
};

class DefaultTextStyle final : public PropsWidget<DefaultTextStyle, InheritedWidget, DefaultTextStyleProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override;

  DefaultTextStyleData data() const;
  static DefaultTextStyleData of(BuildContext& context);
  // A DefaultTextStyle of the enclosing defaults with these changes.
  static WidgetPtr merge(DefaultTextStyleMergeProps props);
};

}  // namespace korvel::toolkit::ui
