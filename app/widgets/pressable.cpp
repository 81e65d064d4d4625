#include "app/widgets/pressable.h"

#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr pressable(PressableOptions options, ui::WidgetPtr child) {
  if (options.semanticLabel) child = ui::ExcludeSemantics::create({.child = std::move(child)});
  // The whole control takes the press, its blank parts too, as a tile or a row should.
  child = ui::GestureDetector::create(
      {.onTap = options.onPressed, .behavior = ui::HitTestBehavior::opaque, .child = std::move(child)});
  return TvFocusRing::create({
      .borderRadius = options.ringRadius,
      .child = TvFocusable::create({.onTap = options.onPressed,
                                    .borderRadius = options.ringRadius,
                                    .autofocus = options.tvAutofocus,
                                    .semanticLabel = options.semanticLabel,
                                    .drawHighlight = false,
                                    .child = std::move(child)}),
  });
}

}  // namespace korvel::app
