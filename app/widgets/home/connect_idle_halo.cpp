/*
 * Draws three widening, fading rings from one repeating animation value. idleHaloRing is pure
 * arithmetic for a single ring; the painter calls it three times at ages a third of a cycle apart,
 * and the widget state owns the controller and decides whether it runs or stands still. The
 * controller repaints the painter directly, so the widget is not rebuilt for each frame.
 */
#include "app/widgets/home/connect_idle_halo.h"

#include <algorithm>
#include <cmath>

#include "app/utils/navigation/tv_device.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

IdleHaloRing idleHaloRing(double size, double age) {
  const double image = std::max(0.0, size - 64);
  if (size <= 0 || image <= 0) return {};
  // The widest ring is 1.24 times the image, so larger boxes are scaled to fit. For 264 the image
  // is 200 and 248 fits unscaled; for 400 the image is 336 and the scale is 0.96.
  const double scale = std::min(1.0, size / (1.24 * image));
  const double q = age - std::floor(age);
  // A short rise, then a long fade.
  const double envelope = q < 1.0 / 6 ? 6 * q : 1 - (q - 1.0 / 6) * 6 / 5;
  // For size 264 at q 0.5 the diameter is 226 and the envelope 0.6, giving opacity 0.204. The
  // envelope is 0 at both ends of the cycle, so the jump back to the small ring is not seen.
  return {.diameter = image * (1.02 + 0.22 * q) * scale,
          .lineWidth = std::max(0.006 * image, 1.0),
          .opacity = 0.34 * std::clamp(envelope, 0.0, 1.0)};
}

namespace {

constexpr ui::Color kHaloColour{0xFF99B4EE};

class HaloPainter final : public ui::CustomPainter {
 public:
  explicit HaloPainter(std::shared_ptr<ui::AnimationController> age)
      : CustomPainter(ui::RepaintSource::of(age)), _age(std::move(age)) {}

  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const double side = std::min(size.width, size.height);
    const ui::Offset centre{size.width / 2, size.height / 2};
    for (int i = 0; i < 3; ++i) {
      // The sum may pass 1; idleHaloRing keeps only its fraction.
      const IdleHaloRing ring = idleHaloRing(side, _age->value() + i / 3.0);
      if (ring.diameter <= 0 || ring.opacity <= 0) continue;
      canvas.drawCircle(centre, ring.diameter / 2,
                        ui::Paint::stroke(kHaloColour.withOpacity(ring.opacity), ring.lineWidth));
    }
  }
  // The controller triggers the repaints, and the painter has no other input.
  bool shouldRepaint(const ui::CustomPainter&) const override { return false; }

 private:
  std::shared_ptr<ui::AnimationController> _age;
};

class ConnectIdleHaloState final : public ui::TickerProviderState<ConnectIdleHalo> {
 public:
  void initState() override {
    _age = std::make_shared<ui::AnimationController>(
        *this, ui::AnimationControllerOptions{.duration = std::chrono::milliseconds(2400),
                                              .behavior = ui::AnimationBehavior::preserve});
    _painter = std::make_shared<const HaloPainter>(_age);
  }
  void didChangeDependencies() override {
    // Follows the ticker mode too: a page covered by another stops breathing.
    TickerProviderState::didChangeDependencies();
    if (ui::MediaQuery::disableAnimationsOf(context()) || TvDevice::isOn()) {
      _age->stop();
      _age->setValue(ConnectIdleHalo::kStillAge);
    } else if (!_age->isAnimating()) {
      _age->repeat().ignore();
    }
  }
  void dispose() override {
    // The controller ticks through this state, so it goes before the base class.
    _age->dispose();
    TickerProviderState::dispose();
  }
  ui::WidgetPtr build(ui::BuildContext&) override {
    const double size = widget().props.size;
    // No ring fits here, but the square keeps its place in the layout.
    if (size <= 64) return ui::SizedBox::square(std::max(0.0, size));
    return ui::ExcludeSemantics::create(
        {.child = ui::SizedBox::square(size, ui::CustomPaint::create({.painter = _painter}))});
  }

 private:
  std::shared_ptr<ui::AnimationController> _age;
  ui::CustomPainterRef _painter;
};

}  // namespace

std::shared_ptr<ui::StateBase> ConnectIdleHalo::createState() const { return std::make_shared<ConnectIdleHaloState>(); }

}  // namespace korvel::app
