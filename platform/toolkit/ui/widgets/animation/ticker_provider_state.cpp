#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

#include <algorithm>

namespace korvel::toolkit::ui {

std::shared_ptr<Ticker> TickerProviderStateBase::createTicker(Ticker::TickCallback onTick, std::string debugLabel) {
  if (_ended) throw std::logic_error("createTicker after the state was disposed");
  auto ticker = std::make_shared<Ticker>(tickerScheduler(), std::move(onTick), std::move(debugLabel));
  ticker->setMuted(!_enabled);
  // Forget tickers already gone while we are here.
  _tickers.erase(std::remove_if(_tickers.begin(), _tickers.end(), [](const auto& w) { return w.expired(); }),
                 _tickers.end());
  _tickers.push_back(ticker);
  return ticker;
}

void TickerProviderStateBase::updateTickerMode(BuildContext& context) {
  _enabled = TickerMode::of(context);
  for (const auto& weak : _tickers) {
    if (auto ticker = weak.lock()) ticker->setMuted(!_enabled);
  }
}

}  // namespace korvel::toolkit::ui
