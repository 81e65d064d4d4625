#include "app/widgets/korvel_bar_backdrop.h"

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/korvel_bar_slice.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::app {

namespace ui = toolkit::ui;

const KorvelBarGlass KorvelBarGlass::current{};

bool KorvelBarGlass::useBlur() { return !TvDevice::isOn(); }

double KorvelBarGlass::sliceOpacity(double t) const {
  const double o = useBlur() ? blurredOpacity : plainOpacity;
  return 1 - (1 - o) * t;
}

std::optional<bool> korvelBarScrolled(const ui::ScrollNotification& notification) {
  if (dynamic_cast<const ui::ScrollUpdateNotification*>(&notification) == nullptr) return std::nullopt;
  if (notification.depth != 0) return std::nullopt;
  const ui::ScrollMetrics& m = notification.metrics;
  switch (m.axisDirection) {
    case ui::AxisDirection::down: return m.pixels - m.minScrollExtent > 0;
    case ui::AxisDirection::up: return m.maxScrollExtent - m.pixels > 0;
    default: return std::nullopt;
  }
}

namespace {

class KorvelBarBackdropState final : public ui::TickerProviderState<KorvelBarBackdrop> {
 public:
  void initState() override { _follow(); }
  void didUpdateWidget(const KorvelBarBackdrop&) override { _follow(); }
  void dispose() override {
    if (_fade) _fade->dispose();
    TickerProviderState::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const KorvelBarGlass& glass = KorvelBarGlass::current;
    const double t = _fade ? ui::Curves::easeOut->transform(_fade->value()) : 0.0;
    ui::WidgetList layers;
    if (KorvelBarGlass::useBlur() && t > 0) {
      layers.push_back(ui::ClipRect::create({.child = ui::BackdropFilter::create(
                                                 {.sigmaX = glass.blurSigma * t,
                                                  .sigmaY = glass.blurSigma * t,
                                                  .child = ui::SizedBox::expand(nullptr)})}));
    }
    layers.push_back(ui::Opacity::create(
        {.opacity = glass.sliceOpacity(t), .child = KorvelBarSlice::create({.color = widget().props.backdropColor})}));
    layers.push_back(ui::Positioned::create(
        {.left = 0,
         .right = 0,
         .bottom = 0,
         .height = glass.lineHeight,
         .child = ui::Opacity::create(
             {.key = ui::ValueKey<std::string>::make(KorvelBarBackdrop::kLineKey),
              .opacity = t,
              .child = ui::ColoredBox::create({.color = ui::Color(0xFFFFFFFF).withOpacity(glass.lineOpacity)})})}));
    return ui::Stack::create({.fit = ui::StackFit::expand, .children = std::move(layers)});
  }

 private:
  // The fade is made when the bar first shows, resting where the bar stands; then it runs towards
  // the glass while scrolled, back otherwise.
  void _follow() {
    const bool scrolled = widget().props.scrolledUnder;
    if (!_fade) {
      _fade = std::make_shared<ui::AnimationController>(
          *this, ui::AnimationControllerOptions{.duration = KorvelBarGlass::current.fadeDuration});
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      _fade->addListener([weak] {
        auto self = std::static_pointer_cast<KorvelBarBackdropState>(weak.lock());
        if (self && self->mounted()) self->setState([] {});
      });
      _fade->setValue(scrolled ? 1.0 : 0.0);
      _scrolled = scrolled;
      return;
    }
    if (scrolled == _scrolled) return;
    _scrolled = scrolled;
    if (scrolled) {
      _fade->forward().ignore();
    } else {
      _fade->reverse().ignore();
    }
  }

  std::shared_ptr<ui::AnimationController> _fade;
  bool _scrolled = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> KorvelBarBackdrop::createState() const {
  return std::make_shared<KorvelBarBackdropState>();
}

}  // namespace korvel::app
