#include "platform/toolkit/ui/backend/exit_request_gate.h"

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

ExitRequestGate::~ExitRequestGate() { *_self = nullptr; }

void ExitRequestGate::finish(AppExitResponse response, const Decided& decided) {
  _pending = false;
  if (decided) decided(response);
}

bool ExitRequestGate::request(Decided decided) {
  if (_pending) return false;
  if (!_hook) {
    finish(AppExitResponse::exit, decided);
    return true;
  }
  _pending = true;
  async::Future<AppExitResponse> answer;
  try {
    async::Executor::Scope scope(_executor);
    answer = _hook();
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), "exit-request hook");
    finish(AppExitResponse::exit, decided);
    return true;
  }
  if (!answer.valid()) {
    finish(AppExitResponse::exit, decided);
    return true;
  }
  async::Executor::Scope scope(_executor);
  answer.onComplete([self = std::weak_ptr<ExitRequestGate*>(_self), decided](const async::Future<AppExitResponse>& done) {
    AppExitResponse response = AppExitResponse::exit;
    if (done.hasError()) {
      async::reportUnhandledError(done.error(), "exit-request hook");
    } else {
      response = done.value();
    }
    const auto gate = self.lock();
    if (!gate || *gate == nullptr) return;
    (*gate)->finish(response, decided);
  });
  return true;
}

}  // namespace korvel::toolkit::ui
