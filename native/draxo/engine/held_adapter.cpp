#include "native/draxo/engine/held_adapter.h"

#include <utility>

namespace korvel::core::engine {

HeldAdapter::~HeldAdapter() { release(); }

void HeldAdapter::hold(std::shared_ptr<platform::wintun::Adapter> adapter) {
  std::shared_ptr<platform::wintun::Adapter> earlier;
  {
    std::lock_guard lock(_mu);
    earlier = std::exchange(_adapter, std::move(adapter));
  }
  if (earlier) earlier->close();
}

std::shared_ptr<platform::wintun::Adapter> HeldAdapter::take(std::string_view name) {
  std::shared_ptr<platform::wintun::Adapter> held;
  {
    std::lock_guard lock(_mu);
    held = std::move(_adapter);
    _adapter.reset();
  }
  if (held && held->name() == name) return held;
  if (held) held->close();
  return nullptr;
}

void HeldAdapter::release() {
  std::shared_ptr<platform::wintun::Adapter> held;
  {
    std::lock_guard lock(_mu);
    held = std::move(_adapter);
    _adapter.reset();
  }
  if (held) held->close();
}

bool HeldAdapter::holding() const {
  std::lock_guard lock(_mu);
  return _adapter != nullptr;
}

}  // namespace korvel::core::engine
