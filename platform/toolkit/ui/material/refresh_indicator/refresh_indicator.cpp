#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/notification/notification.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;

// idle: nothing shows. drag: pulled, short of the trigger. armed: pulled at least as far as
// the trigger. refresh: onRefresh's future is pending. done: the disc shrinks away.
// canceled: the disc slides back up after a short pull.
enum class Mode { idle, drag, armed, refresh, done, canceled };
// What pulls: a pointer dragging the scrollable, or wheel turns.
enum class Source { pointer, wheel };

// The pull's controller runs in trigger distances; the disc follows up to half a trigger
// distance further.
constexpr double kMaxPull = 1.5;
constexpr time::Duration kSettle = 150ms;
constexpr time::Duration kSlideBack = 200ms;
constexpr time::Duration kShrink = 200ms;
// The ring's share of a full circle at the trigger distance, while pulling.
constexpr double kRingAtTrigger = 0.8;
constexpr double kRingStroke = 2.5;
constexpr double kRingSize = 22;

class RefreshIndicatorState final : public TickerProviderState<RefreshIndicator> {
 public:
  void initState() override {
    _pull = std::make_shared<AnimationController>(
        *this, AnimationControllerOptions{.value = 0, .lowerBound = 0, .upperBound = kMaxPull, .debugLabel = "refresh pull"});
    _scale = std::make_shared<AnimationController>(*this, AnimationControllerOptions{.value = 1, .debugLabel = "refresh shrink"});
    _pull->addListener([this] { redraw(); });
    _scale->addListener([this] { redraw(); });
  }

  void dispose() override {
    _wheelRelease.cancel();
    _pull->dispose();
    _scale->dispose();
    TickerProviderState::dispose();
  }

  WidgetPtr build(BuildContext& context) override {
    const auto& p = widget().props;
    WidgetPtr disc = SizedBox::create({});
    double top = 0;
    const double pull = _pull->value();
    const bool spinning = _mode == Mode::refresh || _mode == Mode::done;
    if (spinning || (_mode != Mode::idle && pull > 0)) {
      const ColorScheme& scheme = Theme::of(context).colorScheme;
      top = p.edgeOffset - RefreshIndicator::kDiscSize + pull * (p.displacement + RefreshIndicator::kDiscSize);
      const Color ring = p.color.value_or(scheme.primary);
      WidgetPtr progress = CircularProgressIndicator::create(
          {.value = spinning ? std::nullopt : std::optional(std::min(pull, 1.0) * kRingAtTrigger),
           .color = _mode == Mode::drag || _mode == Mode::canceled ? ring.withOpacity(0.6) : ring,
           .strokeWidth = kRingStroke,
           .size = kRingSize,
           .semanticsLabel = spinning ? p.semanticsLabel : std::string()});
      disc = Container::create(
          {.key = ValueKey<std::string>::make(RefreshIndicator::kIndicatorKey),
           .alignment = Alignment::center,
           .decoration = BoxDecoration{.color = p.backgroundColor.value_or(scheme.surfaceContainerHigh),
                                       .boxShadow = {BoxShadow{.color = Color(0x40000000), .offset = Offset(0, 1), .blurRadius = 4}},
                                       .shape = BoxShape::circle},
           .width = RefreshIndicator::kDiscSize,
           .height = RefreshIndicator::kDiscSize,
           .child = std::move(progress)});
      // The disc fades in over the first half of the trigger distance.
      if (!spinning) disc = Opacity::create({.opacity = std::clamp(pull * 2, 0.0, 1.0), .child = std::move(disc)});
      if (_mode == Mode::done) disc = TransformBox::scale({.scale = _scale->value(), .child = std::move(disc)});
    }
    return NotificationListener<ScrollNotification>::create(
        {.onNotification = [this](ScrollNotification& n) { return scrolled(n); },
         .child = Listener::create(
             {.onPointerSignal = [this](const PointerEvent& e) { wheel(e); },
              .child = Stack::create(
                  {.fit = StackFit::expand,
                   .children = {p.child, Positioned::create({.left = 0,
                                                             .top = top,
                                                             .right = 0,
                                                             .child = IgnorePointer::create(
                                                                 {.child = Center::create({.child = std::move(disc)})})})}})})});
  }

 private:
  void redraw() {
    if (mounted()) setState();
  }

  bool pulling() const { return _mode == Mode::drag || _mode == Mode::armed; }

  // ---- scroll notifications of the scrollable below ----

  bool scrolled(ScrollNotification& n) {
    if (n.depth != 0 || n.metrics.axisDirection != AxisDirection::down) return false;
    _atTop = n.metrics.extentBefore() <= 0;
    if (auto* start = dynamic_cast<ScrollStartNotification*>(&n)) {
      if (!start->dragDetails) return false;
      if (_mode == Mode::idle && _atTop) {
        begin(Source::pointer);
      } else if (pulling() && _source == Source::wheel) {
        // A finger takes over a wheel pull where it stands.
        _wheelRelease.cancel();
        _source = Source::pointer;
      }
    } else if (auto* over = dynamic_cast<OverscrollNotification*>(&n)) {
      // Only the refused part of a drag past the top pulls; a fling stops at the edge.
      if (pulling() && _source == Source::pointer && over->overscroll < 0 && over->velocity == 0) pullBy(-over->overscroll);
    } else if (auto* update = dynamic_cast<ScrollUpdateNotification*>(&n)) {
      // The content moving back up takes the pull back first.
      if (pulling() && update->scrollDelta > 0) pullBy(-update->scrollDelta);
    } else if (auto* end = dynamic_cast<ScrollEndNotification*>(&n)) {
      if (pulling() && _source == Source::pointer) {
        // A drag that was taken away (no release details) never refreshes.
        if (end->dragDetails) {
          release();
        } else {
          slideBack();
        }
      }
    }
    return false;
  }

  // ---- wheel and touchpad turns ----

  void wheel(const PointerEvent& event) {
    if (event.type != PointerEventType::scroll || event.scrollDelta.dy == 0) return;
    if (std::abs(event.scrollDelta.dx) > std::abs(event.scrollDelta.dy)) return;
    const bool wheelPull = pulling() && _source == Source::wheel;
    // Upwards at the top starts or continues a pull; downwards only takes a wheel pull back.
    if (event.scrollDelta.dy < 0 ? !(wheelPull || (_mode == Mode::idle && _atTop)) : !wheelPull) return;
    WidgetsBinding* binding = WidgetsBinding::current();
    if (binding == nullptr) return;
    // The scrollable under the pointer registers first when it can still move that way.
    binding->pointers().signalResolver().registerHandler(event, [this](const PointerEvent& e) { wheelTurned(e); });
  }

  void wheelTurned(const PointerEvent& event) {
    if (!mounted()) return;
    if (_mode == Mode::idle) begin(Source::wheel);
    if (!pulling() || _source != Source::wheel) return;
    pullBy(-event.scrollDelta.dy);
    _wheelRelease = async::Timer(RefreshIndicator::kWheelSettle, [this] {
      if (mounted() && pulling() && _source == Source::wheel) release();
    });
  }

  // ---- the pull ----

  void begin(Source source) {
    _source = source;
    _dragOffset = 0;
    _pull->setValue(0);
    _scale->setValue(1);
    setState([&] { _mode = Mode::drag; });
  }

  void pullBy(double delta) {
    const double trigger = std::max(widget().props.triggerDistance, 1.0);
    _dragOffset = std::clamp(_dragOffset + delta, 0.0, trigger * kMaxPull);
    const Mode next = _dragOffset >= trigger ? Mode::armed : Mode::drag;
    if (next != _mode) setState([&] { _mode = next; });
    _pull->setValue(_dragOffset / trigger);
  }

  void release() {
    _wheelRelease.cancel();
    if (_mode == Mode::armed) {
      refresh();
    } else if (_mode == Mode::drag) {
      slideBack();
    }
  }

  void slideBack() {
    _wheelRelease.cancel();
    setState([&] { _mode = Mode::canceled; });
    const std::weak_ptr<StateBase> weak = weak_from_this();
    _pull->animateTo(0, kSlideBack, Curves::easeOut).onComplete([weak](const async::Future<void>&) {
      auto self = std::static_pointer_cast<RefreshIndicatorState>(weak.lock());
      if (self && self->mounted() && self->_mode == Mode::canceled) self->setState([&] { self->_mode = Mode::idle; });
    });
  }

  void refresh() {
    setState([&] { _mode = Mode::refresh; });
    _pull->animateTo(1.0, kSettle, Curves::easeOut).ignore();
    const std::uint64_t run = ++_run;
    async::Future<void> done;
    try {
      if (widget().props.onRefresh) done = widget().props.onRefresh();
    } catch (...) {
      done = async::makeFailedFuture<void>(std::current_exception());
    }
    if (!done.valid()) done = async::makeReadyFuture();
    const std::weak_ptr<StateBase> weak = weak_from_this();
    // Seeing the outcome here also marks a failure as handled: the caller reports it.
    done.onComplete([weak, run](const async::Future<void>&) {
      auto self = std::static_pointer_cast<RefreshIndicatorState>(weak.lock());
      if (self && self->mounted() && self->_run == run && self->_mode == Mode::refresh) self->shrink();
    });
  }

  void shrink() {
    setState([&] { _mode = Mode::done; });
    const std::weak_ptr<StateBase> weak = weak_from_this();
    _scale->animateTo(0, kShrink, Curves::easeIn).onComplete([weak](const async::Future<void>&) {
      auto self = std::static_pointer_cast<RefreshIndicatorState>(weak.lock());
      if (!self || !self->mounted() || self->_mode != Mode::done) return;
      self->_pull->setValue(0);
      self->_scale->setValue(1);
      self->setState([&] { self->_mode = Mode::idle; });
    });
  }

  std::shared_ptr<AnimationController> _pull;
  std::shared_ptr<AnimationController> _scale;
  Mode _mode = Mode::idle;
  Source _source = Source::pointer;
  // The pull in logical pixels (up to kMaxPull trigger distances).
  double _dragOffset = 0;
  // Whether the scrollable was at its top when it last said where it is (a fresh one is).
  bool _atTop = true;
  // Counts refreshes, so a future of an earlier one cannot end a later one.
  std::uint64_t _run = 0;
  async::Timer _wheelRelease;
};

}  // namespace

std::shared_ptr<StateBase> RefreshIndicator::createState() const { return std::make_shared<RefreshIndicatorState>(); }

}  // namespace korvel::toolkit::ui
