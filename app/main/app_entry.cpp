// The app library's one exported symbol: the engine calls it once on the UI thread.

#include <memory>
#include <vector>

#include "app/main/app_run.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/engine/app_context.h"
#include "platform/toolkit/engine/app_entry.h"

namespace {

// Runs are never destroyed: objects of the engine (the binding's observers, channels) may
// still name them after the engine stopped, and a later entry call starts a fresh run.
std::vector<std::unique_ptr<korvel::app::AppRun>>& runs() {
  static auto* all = new std::vector<std::unique_ptr<korvel::app::AppRun>>;
  return *all;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int korvel_app_entry(korvel::toolkit::engine::AppContext* context) {
  if (context == nullptr) return 1;
  try {
    runs().push_back(korvel::app::AppRun::start(*context));
  } catch (...) {
    korvel::log::error("app", "entry failed: " + korvel::toolkit::async::describe(std::current_exception()));
    return 1;
  }
  return 0;
}
