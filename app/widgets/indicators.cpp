#include "app/widgets/indicators.h"

#include "app/widgets/asset_image.h"
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Dots on a ring, the leading one opaque and each following one fainter; the ring turns
// with the controller's value (one turn per run).
class FadingDotsPainter final : public ui::CustomPainter {
 public:
  explicit FadingDotsPainter(std::shared_ptr<ui::AnimationController> turn)
      : CustomPainter(ui::RepaintSource::of(turn)), _turn(std::move(turn)) {}

  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const double side = std::min(size.width, size.height);
    const double dot = side / 10;
    const double ring = side / 2 - dot;
    const ui::Offset centre{size.width / 2, size.height / 2};
    const int lead = int(std::floor(_turn->value() * PrimaryLoading::kDots)) % PrimaryLoading::kDots;
    for (int i = 0; i < PrimaryLoading::kDots; ++i) {
      const double angle = 2 * std::numbers::pi * i / PrimaryLoading::kDots - std::numbers::pi / 2;
      const int behind = (lead - i + PrimaryLoading::kDots) % PrimaryLoading::kDots;
      const double opacity = 1.0 - 0.8 * behind / (PrimaryLoading::kDots - 1);
      canvas.drawCircle({centre.dx + ring * std::cos(angle), centre.dy + ring * std::sin(angle)}, dot,
                        ui::Paint::fill(KorvelPalette::mutedBlue.withOpacity(opacity)));
    }
  }
  bool shouldRepaint(const ui::CustomPainter&) const override { return false; }

 private:
  std::shared_ptr<ui::AnimationController> _turn;
};

class PrimaryLoadingState final : public ui::TickerProviderState<PrimaryLoading> {
 public:
  void initState() override {
    _turn = std::make_shared<ui::AnimationController>(
        *this, ui::AnimationControllerOptions{.duration = std::chrono::milliseconds(1000),
                                              .behavior = ui::AnimationBehavior::preserve});
    _turn->repeat();
    _painter = std::make_shared<const FadingDotsPainter>(_turn);
  }
  void dispose() override {
    _turn->dispose();
    TickerProviderState::dispose();
  }
  ui::WidgetPtr build(ui::BuildContext&) override {
    return ui::SizedBox::square(widget().props.side, ui::CustomPaint::create({.painter = _painter}));
  }

 private:
  std::shared_ptr<ui::AnimationController> _turn;
  ui::CustomPainterRef _painter;
};

}  // namespace

std::shared_ptr<ui::StateBase> PrimaryLoading::createState() const { return std::make_shared<PrimaryLoadingState>(); }

double splashLogoSide(double screenWidth, double screenHeight) {
  return std::min(SplashScreen::kMaxLogoSide, std::min(screenWidth, screenHeight));
}

ui::WidgetPtr SplashScreen::build(ui::BuildContext& context) const {
  const ui::Size screen = ui::MediaQuery::sizeOf(context);
  const double side = splashLogoSide(screen.width, screen.height);
  return ui::ColoredBox::create({
      .color = KorvelPalette::splash,
      .child = ui::Stack::create({
          .fit = ui::StackFit::expand,
          .children = {assetImage(context, kGradientAsset, {.fit = ui::BoxFit::cover}),
                       ui::Center::create({.child = ui::SizedBox::square(
                                               side, assetImage(context, kLogoAsset, {.fit = ui::BoxFit::contain}))})},
      }),
  });
}

ui::WidgetPtr AppLogo::build(ui::BuildContext& context) const {
  return ui::SizedBox::create({.width = props.height * kWidthPerHeight,
                               .height = props.height,
                               .child = assetImage(context, kAsset, {.fit = ui::BoxFit::contain})});
}

}  // namespace korvel::app
