#include "app/widgets/home/rotating_image.h"

#include <numbers>

#include "app/widgets/asset_image.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class RotatingImageState final : public ui::TickerProviderState<RotatingImage> {
 public:
  void initState() override {
    _turn = std::make_shared<ui::AnimationController>(
        *this, ui::AnimationControllerOptions{.duration = widget().props.period,
                                              .behavior = ui::AnimationBehavior::preserve});
  }
  void didChangeDependencies() override {
    // Follows the ticker mode too: a page covered by another stops turning.
    TickerProviderState::didChangeDependencies();
    follow();
  }
  void didUpdateWidget(const RotatingImage&) override { follow(); }
  void dispose() override {
    _turn->dispose();
    TickerProviderState::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const RotatingImageProps& p = widget().props;
    const std::string asset = p.asset;
    const double size = p.size;
    const std::optional<ui::Color> color = p.color;
    return ui::AnimationBuilder::create(
        {.animation = _turn, .builder = [asset, size, color](ui::BuildContext& context, double t, const ui::WidgetPtr&) {
           return ui::SizedBox::square(size, assetImage(context, asset,
                                                        {.width = size,
                                                         .height = size,
                                                         .fit = ui::BoxFit::contain,
                                                         .color = color,
                                                         .rotation = 2 * std::numbers::pi * t,
                                                         .filterQuality = ui::FilterQuality::medium}));
         }});
  }

 private:
  // Turns while asked to and animations are allowed; stops where it is otherwise (a still
  // picture keeps its last angle only while turning is set; unset, it goes back upright).
  void follow() {
    const bool animate = widget().props.turning && !ui::MediaQuery::disableAnimationsOf(context());
    if (animate) {
      if (!_turn->isAnimating()) _turn->repeat().ignore();
    } else {
      _turn->stop();
      if (!widget().props.turning) _turn->setValue(0);
    }
  }

  std::shared_ptr<ui::AnimationController> _turn;
};

}  // namespace

std::shared_ptr<ui::StateBase> RotatingImage::createState() const { return std::make_shared<RotatingImageState>(); }

}  // namespace korvel::app
