/*
 * Tracks for each thread which executor is running work and which is the default, and runs work
 * with the former set. Remote's calls and closeRemote() take the same mutex, so a post from
 * another thread either reaches a live target or returns false.
 */
#include "platform/toolkit/async/executor.h"

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::async {

namespace {
thread_local Executor* tRunning = nullptr;
thread_local Executor* tDefault = nullptr;
}  // namespace

Executor* Executor::current() { return tRunning != nullptr ? tRunning : tDefault; }

Executor::Scope::Scope(Executor& executor) : _previous(tRunning) { tRunning = &executor; }

// Scopes nest by putting back what they found, so they must end in reverse order.
Executor::Scope::~Scope() { tRunning = _previous; }

void Executor::execute(const Zone& zone, const std::function<void()>& fn, const char* where) {
  Scope scope(*this);
  try {
    zone.run(fn);
  } catch (...) {
    reportUnhandledError(std::current_exception(), where);
  }
}

Executor::Executor() : _remote(std::make_shared<Remote>()) { _remote->_target = this; }

bool Executor::Remote::post(std::function<void()> fn) {
  std::lock_guard lock(_mutex);
  if (_target == nullptr) return false;
  _target->post(std::move(fn));
  return true;
}

bool Executor::Remote::postInZone(const Zone& zone, std::function<void()> fn) {
  bool posted = false;
  // Only the posting happens inside the zone here; a target that captures Zone::current() then
  // queues fn with it.
  zone.run([&] { posted = post(std::move(fn)); });
  return posted;
}

bool Executor::Remote::cancel(TimerId id) {
  std::lock_guard lock(_mutex);
  if (_target == nullptr) return false;
  return _target->cancel(id);
}

void Executor::closeRemote() {
  std::lock_guard lock(_remote->_mutex);
  _remote->_target = nullptr;
}

void Executor::claimThreadDefault() {
  if (tDefault == nullptr) tDefault = this;
}

void Executor::releaseThreadDefault() {
  if (tDefault == this) tDefault = nullptr;
}

}  // namespace korvel::toolkit::async
