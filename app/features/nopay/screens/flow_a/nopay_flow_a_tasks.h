/*
 * Declares the static coroutines that NopayFlowA's methods forward to, and the guard that marks an
 * operation as under way. Each coroutine takes the controller as a shared_ptr by value, so its
 * frame keeps the controller alive across waits. Steps that subclasses may replace are called back
 * through the controller rather than directly between coroutines.
 */
#pragma once

// The coroutines behind NopayFlowA's operations (shared by its source files only).

#include <cstdint>
#include <string>

#include "app/features/nopay/screens/flow_a/nopay_flow_a.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Sets a guard flag for a scope and clears it on every way out, exceptions included.
class NopayFlagGuard {
 public:
  // Doesn't look at the old value: callers check the flag first, since a nested guard on the same
  // flag would clear it too early.
  explicit NopayFlagGuard(bool& flag) : _flag(flag) { _flag = true; }
  ~NopayFlagGuard() { _flag = false; }
  NopayFlagGuard(const NopayFlagGuard&) = delete;
  NopayFlagGuard& operator=(const NopayFlagGuard&) = delete;

 private:
  // The flag must outlive the guard; a coroutine's self parameter ensures that for the
  // controller's flags.
  bool& _flag;
};

struct NopayFlowA::Tasks {
  using Task = toolkit::async::Task<void>;

  static Task start(Self self, NopayPage page, NpTarget target);
  static Task run(Self self, NopayPage page, std::string attemptId, bool otherVpnAccepted);
  static Task show(Self self, NopayPage page, std::string attemptId, NopayStartResult result, bool otherVpnAccepted);
  static Task refused(Self self, NopayPage page, NopayStartResult result);
  static Task connected(Self self, NopayPage page, NopayStartResult result);

  static Task ring(Self self, NopayPage page);
  static Task cta(Self self, NopayPage page);
  static Task retry(Self self, NopayPage page);
  static Task turnOn(Self self, NopayPage page);
  static Task country(Self self, NopayPage page);
  static Task gear(Self self, NopayPage page);
  static Task keep(Self self, NopayPage page, bool preferTrial, NpRegisterReason reason);

  static Task signIn(Self self, NopayPage page);
  static Task promptKeep(Self self, NopayPage page);
  static Task warning(Self self, NopayPage page, std::int64_t secondsLeft);
  static Task end(Self self, NopayPage page, NopayEndInfo info);
};

}  // namespace korvel::app
