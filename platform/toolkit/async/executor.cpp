#include "platform/toolkit/async/executor.h"

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::async {

namespace {
thread_local Executor* tRunning = nullptr;
thread_local Executor* tDefault = nullptr;
}  // namespace

Executor* Executor::current() { return tRunning != nullptr ? tRunning : tDefault; }

Executor::Scope::Scope(Executor& executor) : _previous(tRunning) { tRunning = &executor; }

Executor::Scope::~Scope() { tRunning = _previous; }

void Executor::execute(const Zone& zone, const std::function<void()>& fn, const char* where) {
  Scope scope(*this);
  try {
    zone.run(fn);
  } catch (...) {
    reportUnhandledError(std::current_exception(), where);
  }
}

void Executor::claimThreadDefault() {
  if (tDefault == nullptr) tDefault = this;
}

void Executor::releaseThreadDefault() {
  if (tDefault == this) tDefault = nullptr;
}

}  // namespace korvel::toolkit::async
