#include "platform/toolkit/async/serial_queue.h"

#include <utility>

namespace korvel::toolkit::async {

SerialQueue::~SerialQueue() {
  auto waiting = std::exchange(_state->items, {});
  for (auto& item : waiting) item.cancel();
}

void SerialQueue::runNext(const std::shared_ptr<State>& state) {
  if (state->items.empty()) {
    state->running = false;
    return;
  }
  state->running = true;
  Item item = std::move(state->items.front());
  state->items.pop_front();
  // The weak reference lets a destroyed queue's last item finish without reviving it.
  std::weak_ptr<State> weak = state;
  item.start([weak] {
    if (auto alive = weak.lock()) runNext(alive);
  });
}

}  // namespace korvel::toolkit::async
