#include "platform/toolkit/ui/material/tooltip.h"

#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

namespace korvel::toolkit::ui {

namespace {

class TooltipState final : public TickerProviderState<Tooltip> {
 public:
  void initState() override {
    // Counts the time a long-pressed tooltip stays up; it does not draw anything, so it runs
    // whatever the "disable animations" switch says.
    _timer = std::make_shared<AnimationController>(
        *this, AnimationControllerOptions{.duration = widget().props.showDuration,
                                          .behavior = AnimationBehavior::preserve,
                                          .debugLabel = "tooltip"});
    _timer->addStatusListener([this](AnimationStatus s) {
      if (s == AnimationStatus::completed && mounted() && !_hovered) setState([&] { _visible = false; });
    });
  }
  void dispose() override {
    _timer->dispose();
    TickerProviderState::dispose();
  }

  WidgetPtr build(BuildContext& context) override {
    const ThemeData& theme = Theme::of(context);
    WidgetList children{widget().props.child};
    if (_visible && !widget().props.message.empty()) {
      const bool dark = theme.brightness == Brightness::dark;
      children.push_back(Positioned::create({
          .left = 0, .bottom = -36, .height = 28,
          // The bubble repeats the message readers already have as a hint.
          .child = IgnorePointer::create({.child = ExcludeSemantics::create({.child = Container::create({
              .alignment = Alignment::center,
              .padding = EdgeInsets::symmetric({.horizontal = 8, .vertical = 0}),
              .decoration = BoxDecoration{.color = dark ? Color(0xE6FFFFFF) : Color(0xE6616161),
                                          .borderRadius = BorderRadius::circular(4)},
              .child = Text::create({.data = widget().props.message,
                                     .style = theme.textTheme.bodySmall.withColor(dark ? Color(0xFF000000)
                                                                                       : Color(0xFFFFFFFF)),
                                     .softWrap = false, .maxLines = 1}),
          })})}),
      }));
    }
    WidgetPtr region = MouseRegion::create({
        .onEnter = [this](const PointerEvent&) { setState([&] { _hovered = true; _visible = true; }); },
        .onExit = [this](const PointerEvent&) { setState([&] { _hovered = false; _visible = false; }); },
        .opaque = false,
        .child = GestureDetector::create({
            .onLongPress = [this] {
              setState([&] { _visible = true; });
              _timer->forward(0.0);
            },
            // Presses anywhere on the child count, and still reach what is behind.
            .behavior = HitTestBehavior::translucent,
            .child = Stack::create({.clipBehavior = Clip::none, .children = std::move(children)}),
        }),
    });
    if (widget().props.excludeFromSemantics || widget().props.message.empty()) return region;
    return Semantics::create({.hint = widget().props.message, .child = region});
  }

 private:
  std::shared_ptr<AnimationController> _timer;
  bool _visible = false;
  bool _hovered = false;
};

}  // namespace

std::shared_ptr<StateBase> Tooltip::createState() const { return std::make_shared<TooltipState>(); }

}  // namespace korvel::toolkit::ui
