/*
 * One animation controller, made on demand, feeds an AnimationBuilder that hands the value to the
 * widget's builder. Dependency changes and widget updates both end in sync(), which starts or
 * stops the repeat from `running` and the disable-animations setting. The flag it stores is read
 * by the next build to choose the still frame.
 */
#include "app/widgets/home/animation/art_loop.h"

#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class ArtLoopState final : public ui::TickerProviderState<ArtLoop> {
 public:
  void didChangeDependencies() override {
    TickerProviderState::didChangeDependencies();
    sync();
  }
  void didUpdateWidget(const ArtLoop& old) override {
    // sync() leaves a loop that is already animating alone, so a new period reaches it only here.
    if (_loop && widget().props.followPeriod && widget().props.period != old.props.period) {
      // The running repeat follows the controller's duration from its present value.
      _loop->setDuration(widget().props.period);
    }
    sync();
  }
  void dispose() override {
    // The controller uses this state as its ticker provider, so it goes before the base.
    if (_loop) _loop->dispose();
    TickerProviderState::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const auto builder = widget().props.builder;
    const bool frozen = _frozen;
    return ui::AnimationBuilder::create(
        {.animation = loop(), .builder = [builder, frozen](ui::BuildContext& context, double t, const ui::WidgetPtr&) {
           return builder ? builder(context, frozen ? ArtLoop::kStillFrame : t) : nullptr;
         }});
  }

 private:
  // Made on first use, with the period the view has then.
  const std::shared_ptr<ui::AnimationController>& loop() {
    // build() comes here too, so a loop that never ran also fixes its period at the first build.
    if (!_loop) {
      _loop = std::make_shared<ui::AnimationController>(
          *this, ui::AnimationControllerOptions{.duration = widget().props.period,
                                                .behavior = ui::AnimationBehavior::preserve});
    }
    return _loop;
  }
  void sync() {
    _frozen = ui::MediaQuery::disableAnimationsOf(context());
    if (widget().props.running && !_frozen) {
      // sync() runs on every update; the guard keeps a running repeat from being started over.
      if (!loop()->isAnimating()) loop()->repeat().ignore();
    } else if (_loop) {
      _loop->stop();
    }
  }

  std::shared_ptr<ui::AnimationController> _loop;
  bool _frozen = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> ArtLoop::createState() const { return std::make_shared<ArtLoopState>(); }

}  // namespace korvel::app
