#include "platform/toolkit/ui/widgets/binding/exit_request.h"

#include <algorithm>
#include <exception>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

namespace {

// One round over the hooks as they were when it began (see the header).
async::Task<AppExitResponse> askHooks(std::shared_ptr<AppExitCoordinator::Hooks> hooks) {
  const AppExitCoordinator::Hooks pass = *hooks;
  for (const auto& entry : pass) {
    if (entry->removed) continue;
    AppExitResponse response = AppExitResponse::exit;
    try {
      async::Future<AppExitResponse> answer = entry->hook();
      if (answer.valid()) response = co_await answer;
    } catch (...) {
      async::reportUnhandledError(std::current_exception(), "exit request hook");
      response = AppExitResponse::exit;
    }
    if (response == AppExitResponse::cancel) co_return AppExitResponse::cancel;
  }
  co_return AppExitResponse::exit;
}

}  // namespace

const char* toString(AppExitResponse response) { return response == AppExitResponse::exit ? "exit" : "cancel"; }

AppExitCoordinator::AppExitCoordinator() = default;
AppExitCoordinator::AppExitCoordinator(WidgetsBinding&) {}
AppExitCoordinator::~AppExitCoordinator() = default;

AppExitCoordinator::HookId AppExitCoordinator::addHook(Hook hook) {
  const HookId id = _nextId++;
  _hooks->push_back(std::make_shared<Entry>(Entry{id, std::move(hook)}));
  return id;
}

void AppExitCoordinator::removeHook(HookId id) {
  auto& hooks = *_hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [id](const auto& e) { return e->id == id; });
  if (it == hooks.end()) return;
  (*it)->removed = true;
  hooks.erase(it);
}

std::size_t AppExitCoordinator::hookCount() const { return _hooks->size(); }

bool AppExitCoordinator::requestInProgress() const { return _round.valid() && !_round.isReady(); }

async::Future<AppExitResponse> AppExitCoordinator::requestExit(AppExitType type) {
  if (type == AppExitType::required) return async::makeReadyFuture(AppExitResponse::exit);
  if (requestInProgress()) return _round;
  _round = askHooks(_hooks).future();
  return _round;
}

}  // namespace korvel::toolkit::ui
