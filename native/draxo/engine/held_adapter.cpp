#include "native/draxo/engine/held_adapter.h"

#include <utility>

namespace korvel::core::engine {

HeldAdapter::~HeldAdapter() { release(); }

void HeldAdapter::hold(std::shared_ptr<platform::wintun::Adapter> adapter,
                       std::vector<netstack::PacketBuffer> unanswered) {
  std::shared_ptr<platform::wintun::Adapter> earlier;
  {
    std::lock_guard lock(_mu);
    earlier = std::exchange(_adapter, std::move(adapter));
    _unanswered = std::move(unanswered);
  }
  if (earlier) earlier->close();
}

HeldAdapter::Taken HeldAdapter::take(std::string_view name) {
  Taken held;
  {
    std::lock_guard lock(_mu);
    held.adapter = std::exchange(_adapter, nullptr);
    held.unanswered = std::exchange(_unanswered, {});
  }
  if (held.adapter && held.adapter->name() == name) return held;
  if (held.adapter) held.adapter->close();
  return {};
}

void HeldAdapter::release() {
  std::shared_ptr<platform::wintun::Adapter> held;
  {
    std::lock_guard lock(_mu);
    held = std::exchange(_adapter, nullptr);
    _unanswered.clear();
  }
  if (held) held->close();
}

bool HeldAdapter::holding() const {
  std::lock_guard lock(_mu);
  return _adapter != nullptr;
}

}  // namespace korvel::core::engine
