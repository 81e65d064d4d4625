#include "platform/toolkit/ui/widgets/scroll/scroll_controller.h"

#include <algorithm>
#include <stdexcept>

namespace korvel::toolkit::ui {

ScrollController::~ScrollController() {
  for (std::size_t i = 0; i < _positions.size(); ++i) _positions[i]->removeListener(_positionListeners[i]);
}

ScrollPosition& ScrollController::position() const {
  if (_positions.size() != 1) {
    throw std::logic_error(_positions.empty() ? "ScrollController has no attached position"
                                              : "ScrollController is attached to several positions");
  }
  return *_positions.front();
}

double ScrollController::offset() const { return position().pixels(); }

void ScrollController::jumpTo(double value) {
  for (const auto& position : std::vector(_positions)) position->jumpTo(value);
}

async::Future<void> ScrollController::animateTo(double value, Duration duration, CurvePtr curve) {
  const auto positions = _positions;
  if (positions.empty()) return async::makeReadyFuture();
  if (positions.size() == 1) return positions.front()->animateTo(value, duration, std::move(curve));
  async::Completer<void> all;
  auto remaining = std::make_shared<std::size_t>(positions.size());
  for (const auto& position : positions) {
    position->animateTo(value, duration, curve).onComplete([all, remaining](const async::Future<void>&) {
      if (--*remaining == 0) all.tryComplete();
    });
  }
  return all.future();
}

std::shared_ptr<ScrollPosition> ScrollController::createScrollPosition(ScrollContext& context,
                                                                       std::shared_ptr<const ScrollPhysics> physics,
                                                                       const ScrollPosition* oldPosition) {
  const double initial = oldPosition != nullptr ? oldPosition->pixels() : _initialScrollOffset;
  return std::make_shared<ScrollPosition>(context, std::move(physics), initial);
}

void ScrollController::attach(std::shared_ptr<ScrollPosition> position) {
  if (!position || std::find(_positions.begin(), _positions.end(), position) != _positions.end()) return;
  _positionListeners.push_back(position->addListener([this] { _listeners.notify(); }));
  _positions.push_back(std::move(position));
}

void ScrollController::detach(ScrollPosition& position) {
  for (std::size_t i = 0; i < _positions.size(); ++i) {
    if (_positions[i].get() != &position) continue;
    position.removeListener(_positionListeners[i]);
    _positions.erase(_positions.begin() + static_cast<std::ptrdiff_t>(i));
    _positionListeners.erase(_positionListeners.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

}  // namespace korvel::toolkit::ui
