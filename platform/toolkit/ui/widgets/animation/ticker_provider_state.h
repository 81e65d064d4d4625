#pragma once

// TickerProviderState<W>: a State that makes tickers for its animation controllers, muted
// while the state's subtree is under a disabled TickerMode (a page under another route, an
// offstage subtree that keeps its state).
//
//   class SpinnerState final : public TickerProviderState<Spinner> {
//     std::shared_ptr<AnimationController> _c;
//     void initState() override {
//       _c = std::make_shared<AnimationController>(*this, AnimationControllerOptions{.duration = 5s});
//     }
//     void dispose() override { _c->dispose(); TickerProviderState::dispose(); }
//   };
//
// Tickers run on the binding's frame scheduler. A subclass overriding didChangeDependencies
// or dispose calls this class's version too. Tickers made after dispose throw
// std::logic_error (an animation of a view that is gone).

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/toolkit/ui/scheduler/ticker_provider.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"

namespace korvel::toolkit::ui {

class TickerProviderStateBase : public TickerProvider {
 public:
  std::shared_ptr<Ticker> createTicker(Ticker::TickCallback onTick, std::string debugLabel = {}) override;

  // Whether this state's tickers may tick (the TickerMode above).
  bool tickerModeEnabled() const { return _enabled; }

 protected:
  // Reads the TickerMode at `context` and mutes or unmutes every live ticker.
  void updateTickerMode(BuildContext& context);
  // No more tickers; the live ones are left to their controllers.
  void endTickers() { _ended = true; }
  // The scheduler for new tickers, from the state's binding.
  virtual FrameScheduler& tickerScheduler() = 0;

 private:
  std::vector<std::weak_ptr<Ticker>> _tickers;
  bool _enabled = true;
  bool _ended = false;
};

template <class W>
class TickerProviderState : public State<W>, public TickerProviderStateBase {
 public:
  void didChangeDependencies() override { updateTickerMode(this->context()); }
  void dispose() override { endTickers(); }

 protected:
  FrameScheduler& tickerScheduler() override;
};

}  // namespace korvel::toolkit::ui

#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

template <class W>
FrameScheduler& TickerProviderState<W>::tickerScheduler() {
  return WidgetsBinding::of(this->context()).scheduler();
}

}  // namespace korvel::toolkit::ui
