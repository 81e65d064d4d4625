#include "platform/toolkit/ui/material/tooltip.h"

#include <memory>

#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/gestures/pointer_dispatcher.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

namespace {

// The one tooltip on screen: showing another hides it.
std::weak_ptr<StateBase>& shownTooltip() {
  static std::weak_ptr<StateBase>* const shown = new std::weak_ptr<StateBase>();
  return *shown;
}

class TooltipState final : public TickerProviderState<Tooltip> {
 public:
  void initState() override {
    // A press or a wheel turn anywhere hides the bubble: what the press opens (a page, a
    // sheet) or the scroll moves would otherwise leave it standing, since no pointer exit
    // reaches a control that another route now covers.
    _binding = &WidgetsBinding::of(context());
    std::weak_ptr<StateBase> weak = weak_from_this();
    _route = _binding->pointers().router().addGlobalRoute([weak](const PointerEvent& event) {
      if (event.isDown() || event.type == PointerEventType::scroll) {
        if (auto self = weak.lock()) static_cast<TooltipState&>(*self).hide();
      }
    });
    // Counts the time a long-pressed tooltip stays up; it does not draw anything, so it runs
    // whatever the "disable animations" switch says.
    _timer = std::make_shared<AnimationController>(
        *this, AnimationControllerOptions{.duration = widget().props.showDuration,
                                          .behavior = AnimationBehavior::preserve,
                                          .debugLabel = "tooltip"});
    _timer->addStatusListener([this](AnimationStatus s) {
      if (s == AnimationStatus::completed && !_hovered) hide();
    });
  }
  void dispose() override {
    if (_binding != nullptr) _binding->pointers().router().removeGlobalRoute(_route);
    _binding = nullptr;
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
        .onEnter = [this](const PointerEvent&) {
          _hovered = true;
          show();
        },
        .onExit = [this](const PointerEvent&) {
          _hovered = false;
          hide();
        },
        .opaque = false,
        .child = GestureDetector::create({
            .onLongPress = [this] {
              show();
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
  void show() {
    if (!mounted()) return;
    std::shared_ptr<StateBase> previous = shownTooltip().lock();
    if (previous && previous.get() != this) static_cast<TooltipState&>(*previous).hide();
    shownTooltip() = weak_from_this();
    if (!_visible) setState([&] { _visible = true; });
  }

  void hide() {
    if (!mounted() || !_visible) return;
    setState([&] { _visible = false; });
  }

  WidgetsBinding* _binding = nullptr;
  PointerRouter::RouteId _route = 0;
  std::shared_ptr<AnimationController> _timer;
  bool _visible = false;
  bool _hovered = false;
};

}  // namespace

std::shared_ptr<StateBase> Tooltip::createState() const { return std::make_shared<TooltipState>(); }

}  // namespace korvel::toolkit::ui
