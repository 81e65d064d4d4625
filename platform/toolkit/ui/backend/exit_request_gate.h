#pragma once

// ExitRequestGate: asks an exit-request hook one question at a time. The window asks it
// when the user closes it; the hook (normally the binding's AppExitCoordinator) may do its
// last work and then allow or refuse the exit.
//
//   ExitRequestGate gate(executor);
//   gate.setHook(hook);
//   gate.request([&](AppExitResponse r) { if (r == AppExitResponse::exit) reallyClose(); });
//
// Without a hook the answer is exit, at once. With one, the answer comes when the hook's
// future completes (on the executor); a request made while one is pending is ignored and
// request() answers false. A hook that throws, fails its future or returns no future
// allows the exit (a broken hook must not leave a window that cannot be closed); the
// failure goes to the unhandled-error handler. A gate destroyed first never calls back.

#include <functional>
#include <memory>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/binding/exit_request.h"

namespace korvel::toolkit::ui {

using ExitRequestHook = std::function<async::Future<AppExitResponse>()>;

class ExitRequestGate {
 public:
  using Decided = std::function<void(AppExitResponse)>;

  explicit ExitRequestGate(async::Executor& executor) : _executor(executor) {}
  ~ExitRequestGate();
  ExitRequestGate(const ExitRequestGate&) = delete;
  ExitRequestGate& operator=(const ExitRequestGate&) = delete;

  void setHook(ExitRequestHook hook) { _hook = std::move(hook); }
  bool hasHook() const { return static_cast<bool>(_hook); }

  bool request(Decided decided);
  bool pending() const { return _pending; }

 private:
  void finish(AppExitResponse response, const Decided& decided);

  async::Executor& _executor;
  ExitRequestHook _hook;
  bool _pending = false;
  std::shared_ptr<ExitRequestGate*> _self = std::make_shared<ExitRequestGate*>(this);
};

}  // namespace korvel::toolkit::ui
