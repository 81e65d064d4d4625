#include "native/draxo/start/start_values.h"

namespace korvel::core::start {
namespace {

struct Latest {
  std::mutex mu;
  StartValues values;  // under mu
};

Latest& latest() {
  static Latest* state = new Latest();  // never freed: read by status texts until exit
  return *state;
}

}  // namespace

StartValues latestStart() {
  Latest& state = latest();
  std::lock_guard lock(state.mu);
  return state.values;
}

void updateLatestStart(const std::function<void(StartValues&)>& change) {
  Latest& state = latest();
  std::lock_guard lock(state.mu);
  change(state.values);
}

void setForceDraxo1(bool force) {
  updateLatestStart([force](StartValues& v) { v.forceDraxo1 = force; });
}

bool forceDraxo1() { return latestStart().forceDraxo1; }

}  // namespace korvel::core::start
