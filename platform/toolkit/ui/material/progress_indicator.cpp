#include "platform/toolkit/ui/material/progress_indicator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

namespace korvel::toolkit::ui {

namespace {

constexpr double kPi = std::numbers::pi;

// What both painters share: the value (unset: indeterminate, phase read from the
// controller at paint time), colours and the controller that repaints them.
struct ProgressLook {
  std::optional<double> value;
  Color color;
  std::optional<Color> track;
  double strokeWidth = 4;
  // A bar fills from the side its reading direction starts at: from the right in Arabic.
  bool rightToLeft = false;
};

class ProgressPainter : public CustomPainter {
 public:
  ProgressPainter(ProgressLook look, std::shared_ptr<AnimationController> phase)
      : CustomPainter(look.value ? nullptr : RepaintSource::of(phase)), _look(look), _phase(std::move(phase)) {}
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto& o = static_cast<const ProgressPainter&>(old);
    return o._look.value != _look.value || o._look.color != _look.color || o._look.track != _look.track ||
           o._look.strokeWidth != _look.strokeWidth || o._look.rightToLeft != _look.rightToLeft;
  }

 protected:
  double phase() const { return _phase ? _phase->value() : 0; }
  ProgressLook _look;
  std::shared_ptr<AnimationController> _phase;
};

class LinearPainter final : public ProgressPainter {
 public:
  using ProgressPainter::ProgressPainter;
  void paint(Canvas& canvas, Size size) const override {
    if (_look.track) canvas.drawRect(Rect::fromLTWH(0, 0, size.width, size.height), Paint::fill(*_look.track));
    double start, end;
    if (_look.value) {
      start = 0;
      end = std::clamp(*_look.value, 0.0, 1.0);
    } else {
      // A segment a third of the width sweeps across, entering from the left edge.
      const double t = phase();
      start = std::clamp(t * 1.5 - 0.4, 0.0, 1.0);
      end = std::clamp(t * 1.5, 0.0, 1.0);
    }
    if (_look.rightToLeft) {
      const double mirroredStart = 1 - end;
      end = 1 - start;
      start = mirroredStart;
    }
    if (end > start) {
      canvas.drawRect(Rect::fromLTRB(start * size.width, 0, end * size.width, size.height), Paint::fill(_look.color));
    }
  }
};

class CircularPainter final : public ProgressPainter {
 public:
  using ProgressPainter::ProgressPainter;
  void paint(Canvas& canvas, Size size) const override {
    const double inset = _look.strokeWidth / 2;
    const Rect oval = Rect::fromLTWH(inset, inset, size.width - 2 * inset, size.height - 2 * inset);
    Paint stroke = Paint::stroke(_look.color, _look.strokeWidth);
    stroke.strokeCap = StrokeCap::round;
    if (_look.track) canvas.drawArc(oval, 0, 2 * kPi, false, Paint::stroke(*_look.track, _look.strokeWidth));
    if (_look.value) {
      const double sweep = std::clamp(*_look.value, 0.0, 1.0) * 2 * kPi;
      if (sweep > 0) canvas.drawArc(oval, -kPi / 2, sweep, false, stroke);
      return;
    }
    // One turn of the head per period while the arc grows to 270 degrees and shrinks back.
    const double t = phase();
    const double sweep = (0.1 + 0.65 * std::sin(t * kPi)) * 2 * kPi * 0.5 + 0.1;
    const double start = -kPi / 2 + t * 2 * kPi * 1.5;
    canvas.drawArc(oval, start, sweep, false, stroke);
  }
};

template <class W, class Painter>
class ProgressState final : public TickerProviderState<W> {
 public:
  void initState() override {
    _phase = std::make_shared<AnimationController>(
        *this, AnimationControllerOptions{.duration = std::chrono::milliseconds(1333),
                                          .behavior = AnimationBehavior::preserve,
                                          .debugLabel = "progress"});
    follow();
  }
  void didUpdateWidget(const W& oldWidget) override {
    (void)oldWidget;
    follow();
  }
  void dispose() override {
    _phase->dispose();
    TickerProviderState<W>::dispose();
  }

  WidgetPtr build(BuildContext& context) override {
    const auto& p = this->widget().props;
    const ColorScheme& scheme = Theme::of(context).colorScheme;
    ProgressLook look{.value = p.value, .color = p.color.value_or(scheme.primary)};
    WidgetPtr bar;
    if constexpr (std::is_same_v<W, LinearProgressIndicator>) {
      look.track = p.backgroundColor.value_or(scheme.surfaceVariant);
      look.rightToLeft = Directionality::of(context) == TextDirection::rtl;
      bar = SizedBox::create({.height = p.minHeight,
                              .child = CustomPaint::create({.painter = std::make_shared<Painter>(look, _phase),
                                                            .size = Size(BoxConstraints::kInfinity, p.minHeight)})});
    } else {
      look.track = p.backgroundColor;
      look.strokeWidth = p.strokeWidth;
      bar = SizedBox::create({.width = p.size, .height = p.size,
                              .child = CustomPaint::create({.painter = std::make_shared<Painter>(look, _phase),
                                                            .size = Size(p.size, p.size)})});
    }
    return Semantics::create({.container = true, .label = p.semanticsLabel, .value = progressSemanticsValue(p.value),
                              .liveRegion = true, .child = bar});
  }

  bool isAnimating() const { return _phase->isAnimating(); }

 private:
  // Spins while there is no value, stands still with one.
  void follow() {
    if (this->widget().props.value) {
      _phase->stop();
    } else if (!_phase->isAnimating()) {
      _phase->repeat();
    }
  }
  std::shared_ptr<AnimationController> _phase;
};

}  // namespace

std::string progressSemanticsValue(std::optional<double> value) {
  if (!value) return {};
  return std::to_string(int(std::lround(std::clamp(*value, 0.0, 1.0) * 100))) + "%";
}

std::shared_ptr<StateBase> LinearProgressIndicator::createState() const {
  return std::make_shared<ProgressState<LinearProgressIndicator, LinearPainter>>();
}

std::shared_ptr<StateBase> CircularProgressIndicator::createState() const {
  return std::make_shared<ProgressState<CircularProgressIndicator, CircularPainter>>();
}

}  // namespace korvel::toolkit::ui
