#include "app/services/account/login_approval_pending.h"

#include <exception>
#include <set>

#include "app/services/account/device_links.h"
#include "app/services/api/my_api.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

struct PendingState {
  bool busy = false;
  std::optional<time::MonoTime> lastStart;
  std::set<std::string> offered;
  const time::Clock* clock = nullptr;
  std::function<void(const std::string&, const json::Json&)> recorder;
};

PendingState& state() {
  static auto* s = new PendingState();
  return *s;
}

time::MonoTime now() {
  if (const time::Clock* clock = state().clock) return clock->now();
  static time::SystemClock system;
  return system.now();
}

void recordAction(const std::string& action) {
  if (const auto& recorder = state().recorder) {
    recorder(action, json::Json::object());
  } else {
    log::debug("", "action: " + action);
  }
}

// Clears the running mark on every way out of a check.
struct BusyMark {
  BusyMark() { state().busy = true; }
  ~BusyMark() { state().busy = false; }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
};

Task<std::optional<std::string>> checkTask() {
  PendingState& s = state();
  if (!MyAPI::auth() || s.busy) co_return std::nullopt;
  const time::MonoTime start = now();
  if (s.lastStart && start - *s.lastStart < LoginApprovalPending::kMinSpacing) co_return std::nullopt;
  BusyMark busy;
  s.lastStart = start;

  DataOrFailure<std::vector<std::string>> pending = co_await MyAPI::loginApprovalPending();
  if (!pending.isSuccess() || !pending.data()) co_return std::nullopt;
  std::optional<std::string> code;
  for (const std::string& text : *pending.data()) {
    code = DeviceLinks::codeFromText(text);
    if (code) break;
  }
  if (!code || s.offered.contains(*code)) co_return std::nullopt;
  s.offered.insert(*code);
  recordAction("login_approval_pending_opened");
  try {
    Future<void> setting = DeviceLinks::instance().setPendingCode(*code);
    co_await setting;
  } catch (...) {
    log::debug("", "login approval: " + toolkit::async::describe(std::current_exception()));
  }
  co_return code;
}

}  // namespace

Future<std::optional<std::string>> LoginApprovalPending::check() { return checkTask().future(); }

void LoginApprovalPending::markOffered(const std::string& code) { state().offered.insert(code); }

void LoginApprovalPending::setActionRecorder(std::function<void(const std::string&, const json::Json&)> recorder) {
  state().recorder = std::move(recorder);
}

bool LoginApprovalPending::hasActionRecorder() { return static_cast<bool>(state().recorder); }

void LoginApprovalPending::setClock(const time::Clock* clock) { state().clock = clock; }

void LoginApprovalPending::reset() {
  PendingState& s = state();
  s.busy = false;
  s.lastStart.reset();
  s.offered.clear();
  s.clock = nullptr;
  s.recorder = nullptr;
}

}  // namespace korvel::app
