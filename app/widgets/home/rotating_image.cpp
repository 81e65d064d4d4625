/*
 * Shows an asset image that turns while the widget's spinning flag is set. The state owns one
 * animation controller: initState creates it, didUpdateWidget starts or stops it as the flag
 * changes, and dispose releases it. build ties the image's rotation to the controller's value, so
 * a tick reruns just the inner builder and not the padding around it.
 */
#include "app/widgets/home/rotating_image.h"

#include <numbers>

#include "app/widgets/asset_image.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class RotatingImageState final : public ui::TickerProviderState<RotatingImage> {
 public:
  void initState() override {
    // The state itself is the ticker provider, so the controller can only be made once the state
    // exists. The preserve behaviour keeps the full turn when animations are disabled.
    _turn = std::make_shared<ui::AnimationController>(
        *this, ui::AnimationControllerOptions{.duration = RotatingImage::kTurn,
                                              .behavior = ui::AnimationBehavior::preserve});
    if (widget().props.spinning) _turn->repeat().ignore();
  }
  void didUpdateWidget(const RotatingImage&) override {
    if (widget().props.spinning) {
      // Updates also arrive for other props, such as a new tint. A turn already under way is left
      // alone, so the image does not jump.
      if (!_turn->isAnimating()) _turn->repeat().ignore();
    } else if (_turn->isAnimating() || _turn->value() != 0) {
      // Stopped first, then set to 0, so the next spin starts upright. An idle controller already
      // at 0 is not touched.
      _turn->stop();
      _turn->setValue(0);
    }
  }
  void dispose() override {
    // The controller goes before the base class, whose ticker it uses.
    _turn->dispose();
    TickerProviderState::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const RotatingImageProps& p = widget().props;
    const std::string asset = p.asset;
    const std::optional<ui::Color> tint = p.tint;
    const bool spinning = p.spinning;
    return ui::Padding::create(
        {.padding = ui::EdgeInsets::all(RotatingImage::kMargin),
         .child = ui::AnimationBuilder::create(
             {.animation = _turn,
              .builder = [asset, tint, spinning](ui::BuildContext& context, double t, const ui::WidgetPtr&) {
                // The value runs from 0 to 1 over a turn: 0.25 gives a rotation of pi / 2, a
                // quarter turn. Without spinning the angle is 0 whatever the value.
                return assetImage(context, asset,
                                  {.fit = ui::BoxFit::contain,
                                   .color = tint,
                                   .rotation = spinning ? 2 * std::numbers::pi * t : 0.0,
                                   .filterQuality = ui::FilterQuality::medium});
              }})});
  }

 private:
  std::shared_ptr<ui::AnimationController> _turn;
};

}  // namespace

std::shared_ptr<ui::StateBase> RotatingImage::createState() const { return std::make_shared<RotatingImageState>(); }

}  // namespace korvel::app
