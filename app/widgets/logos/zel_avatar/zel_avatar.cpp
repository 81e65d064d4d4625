#include "app/widgets/logos/zel_avatar/zel_avatar.h"

#include <memory>
#include <utility>

#include "app/widgets/asset_image.h"
#include "app/widgets/logos/zel_avatar/zel_orbit_painter.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/scheduler/ticker.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/effects/repaint_boundary.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

bool& animationsSwitch() {
  static bool enabled = true;
  return enabled;
}

class ZelAvatarState final : public ui::State<ZelAvatar>, public ui::WidgetsBindingObserver {
 public:
  void initState() override {
    _binding = &ui::WidgetsBinding::of(context());
    _binding->addObserver(this);
    _appActive = _binding->lifecycleState() == ui::AppLifecycleState::resumed;
    _elapsed = std::make_shared<ZelElapsed>(time::Duration::zero());
  }

  void didChangeDependencies() override {
    // The screen's animation switch (a covered page turns it off).
    const bool enabled = ui::TickerMode::of(context());
    if (enabled != _screenAnimates) {
      _screenAnimates = enabled;
      _updateMuted();
    }
  }

  void didUpdateWidget(const ZelAvatar& old) override {
    if (old.props.state != widget().props.state && _clock) _clock->switchTo(widget().props.state, _elapsed->value());
  }

  void didChangeAppLifecycleState(ui::AppLifecycleState state) override {
    _appActive = state == ui::AppLifecycleState::resumed;
    _updateMuted();
  }

  void dispose() override {
    if (_binding != nullptr) _binding->removeObserver(this);
    _throttle.cancel();
    _ticker.reset();
    _elapsed->dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const bool live = _live(context);
    _sync(live);
    const double size = widget().props.size;
    const ui::KeyRef key = ui::ValueKey<std::string>::make(ZelAvatar::kKey);
    if (live) {
      return ui::RepaintBoundary::create(
          {.child = ui::SizedBox::square(
               size, ui::CustomPaint::create({.painter = std::make_shared<const ZelOrbitPainter>(_clock, _elapsed)}), key)});
    }
    return ui::SizedBox::square(
        size, assetImage(context, ZelAvatar::kStillAsset, {.width = size, .height = size, .fit = ui::BoxFit::contain}), key);
  }

 private:
  bool _live(ui::BuildContext& context) const {
    return widget().props.animate && ZelAvatar::animationsEnabled() && !ui::MediaQuery::disableAnimationsOf(context);
  }

  void _sync(bool live) {
    const bool running = _ticker && _ticker->isActive();
    if (live && !running) {
      if (!_clock) {
        _clock = std::make_shared<ZelOrbitClock>(widget().props.state);
      } else {
        _clock->restart(widget().props.state);
      }
      _elapsed->setValue(time::Duration::zero());
      if (!_ticker) {
        const std::weak_ptr<ui::StateBase> weak = weak_from_this();
        _ticker = std::make_unique<ui::Ticker>(
            _binding->scheduler(),
            [weak](time::Duration elapsed) {
              if (auto self = std::static_pointer_cast<ZelAvatarState>(weak.lock())) self->_tick(elapsed);
            },
            "zel_avatar");
      }
      _updateMuted();
      _ticker->start();
    } else if (!live && running) {
      _ticker->stop();
      _throttle.cancel();
      _throttled = false;
      _updateMuted();
    }
  }

  void _tick(time::Duration elapsed) {
    _elapsed->setValue(elapsed);
    _throttled = true;
    _updateMuted();
    _throttle.cancel();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _throttle = async::Timer(_binding->executor(), ZelAvatar::kFrameThrottle, [weak] {
      auto self = std::static_pointer_cast<ZelAvatarState>(weak.lock());
      if (!self) return;
      self->_throttled = false;
      if (self->mounted()) self->_updateMuted();
    });
  }

  void _updateMuted() {
    if (!_ticker) return;
    _ticker->setMuted(_throttled || !_appActive || !_screenAnimates);
  }

  ui::WidgetsBinding* _binding = nullptr;
  std::unique_ptr<ui::Ticker> _ticker;
  std::shared_ptr<ZelOrbitClock> _clock;
  std::shared_ptr<ZelElapsed> _elapsed;
  bool _screenAnimates = true;
  bool _appActive = true;
  bool _throttled = false;
  async::Timer _throttle;
};

}  // namespace

bool ZelAvatar::animationsEnabled() { return animationsSwitch(); }
void ZelAvatar::setAnimationsEnabled(bool enabled) { animationsSwitch() = enabled; }

std::shared_ptr<ui::StateBase> ZelAvatar::createState() const { return std::make_shared<ZelAvatarState>(); }

}  // namespace korvel::app
