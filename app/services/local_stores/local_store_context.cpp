#include "app/services/local_stores/local_store_context.h"

#include "lib/time/system_clock.h"

namespace korvel::app {
namespace {

LocalStoreContext withDefaults(LocalStoreContext context) {
  if (!context.clock) context.clock = &time::SystemClock::instance();
  return context;
}

LocalStoreContext& current() {
  static auto* context = new LocalStoreContext(withDefaults({}));
  return *context;
}

}  // namespace

const LocalStoreContext& LocalStoreContext::get() { return current(); }

void LocalStoreContext::set(LocalStoreContext context) { current() = withDefaults(std::move(context)); }

std::optional<std::string> LocalStoreContext::currentAccountKey() const {
  if (!accountKey) return std::nullopt;
  std::optional<std::string> key = accountKey();
  if (key && key->empty()) return std::nullopt;
  return key;
}

}  // namespace korvel::app
