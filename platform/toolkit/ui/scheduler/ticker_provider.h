#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/ui/scheduler/ticker.h"

namespace korvel::toolkit::ui {

// Makes the tickers of animation controllers. A view's state implements it so that its
// tickers are muted while the view is not shown; the provider may keep weak references
// to the tickers it made for that.
class TickerProvider {
 public:
  virtual ~TickerProvider() = default;
  virtual std::shared_ptr<Ticker> createTicker(Ticker::TickCallback onTick, std::string debugLabel = {}) = 0;
};

// Tickers straight on a scheduler, never muted by anyone: for tests and for animations
// that belong to no view.
class SchedulerTickerProvider final : public TickerProvider {
 public:
  explicit SchedulerTickerProvider(FrameScheduler& scheduler) : _scheduler(scheduler) {}

  std::shared_ptr<Ticker> createTicker(Ticker::TickCallback onTick, std::string debugLabel = {}) override {
    return std::make_shared<Ticker>(_scheduler, std::move(onTick), std::move(debugLabel));
  }

 private:
  FrameScheduler& _scheduler;
};

}  // namespace korvel::toolkit::ui
