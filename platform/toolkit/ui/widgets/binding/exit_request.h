#pragma once

// AppExitCoordinator: asks the app whether it may quit. The back end asks it when the user
// closes the window (or the tray's "quit" does); hooks registered by the app answer, each
// in its own time (a hook may hand over diagnostics, ask the user, stop a tunnel), and the
// first hook that refuses keeps the app alive.
//
//   auto& exits = binding.service<AppExitCoordinator>();
//   auto id = exits.addHook([] { return flushThenAllow(); });    // Future<AppExitResponse>
//   async::Future<AppExitResponse> answer = exits.requestExit();  // asks the hooks
//   exits.removeHook(id);
//
// A request asks the hooks one after another in the order they were added, waiting for each
// answer before asking the next; a cancel ends the round at once (later hooks are not
// asked) and the answer is cancel; when every hook said exit (or there are none) the answer
// is exit. A hook that throws, fails its future or returns no future counts as exit (and the
// failure goes to the unhandled-error handler): a broken hook must not make the app
// impossible to quit. A request made while a round is running shares that round's answer.
// A required exit (the system is shutting down) asks nobody and answers exit at once.
// Hooks removed during a round are not asked afterwards; hooks added wait for the next round.
//
// Use on the UI thread; the answer's callbacks run on the executor current there.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {

class WidgetsBinding;

enum class AppExitResponse {
  // Quit.
  exit,
  // Stay.
  cancel,
};

enum class AppExitType {
  // The hooks are asked and may refuse.
  cancelable,
  // Nobody may refuse (the session ends): the hooks are not asked.
  required,
};

const char* toString(AppExitResponse response);

class AppExitCoordinator {
 public:
  using Hook = std::function<async::Future<AppExitResponse>()>;
  using HookId = std::uint64_t;

  AppExitCoordinator();
  // The binding's service (binding.service<AppExitCoordinator>()).
  explicit AppExitCoordinator(WidgetsBinding& binding);
  ~AppExitCoordinator();
  AppExitCoordinator(const AppExitCoordinator&) = delete;
  AppExitCoordinator& operator=(const AppExitCoordinator&) = delete;

  HookId addHook(Hook hook);
  // Unknown or already removed ids are ignored.
  void removeHook(HookId id);
  std::size_t hookCount() const;

  async::Future<AppExitResponse> requestExit(AppExitType type = AppExitType::cancelable);
  // A round is running (some hook has not answered yet).
  bool requestInProgress() const;

  struct Entry {
    HookId id;
    Hook hook;
    bool removed = false;
  };
  using Hooks = std::vector<std::shared_ptr<Entry>>;

 private:
  // Shared with the running round, which may outlive the coordinator.
  std::shared_ptr<Hooks> _hooks = std::make_shared<Hooks>();
  HookId _nextId = 1;
  async::Future<AppExitResponse> _round;
};

}  // namespace korvel::toolkit::ui
