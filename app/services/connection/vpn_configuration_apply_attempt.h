#pragma once

// VPNConfigurationApplyAttempt: one action of the user that changes how a service's tunnel
// is made and then connects or reconnects it (a home screen connect, a saved location split,
// a redeploy, an assistant's device action, a free-tier connect, every reconnect). It binds
// the tunnel operations the action starts to the account, the credentials and the intent
// revision that held when the action began, gives its owner the stop of the tunnel its
// connect started, the cancel of a connect in flight, and a 65 s bound on the whole action.
//
//   auto attempt = MyVPN::beginOwnedConfigurationApply([&]() -> std::optional<bool> { return mounted; });
//   bool up = co_await attempt->run<bool>([&] {
//     return MyVPN::connectService(service, kind, std::nullopt, true, attempt);
//   });
//   if (userCancelled) co_await attempt->stopOwnedNativeAttempt();
//   attempt->finish();
//
// Leases count in MyVPN::state().activeApplyLeases until released, whether or not the attempt is
// still current; while any is held the home screen's watchdogs stand back.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/connection/my_vpn.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VPNConfigurationApplyAttempt : public std::enable_shared_from_this<VPNConfigurationApplyAttempt> {
 public:
  static constexpr time::Duration kRunLimit = std::chrono::seconds(65);
  static constexpr const char* kNoLongerOwnsIntent = "Configuration apply no longer owns this intent";
  static constexpr const char* kDidNotFinish = "VPN configuration apply did not finish";

  // Captures the account, the credentials, the analytics owner and the intent revision now.
  explicit VPNConfigurationApplyAttempt(NullableTest callerCurrent);

  const int accountRevision;
  const std::string accessOwner;
  const AccountRequestScope accountScope;
  const std::optional<std::string> analyticsOwner;
  const bool signedIn;
  const NullableTest callerCurrent;
  int intentRevision;
  bool ownsIntent = false;
  bool inFlight = false;
  bool cancelled = false;
  bool stopIssued = false;
  CapturedAttemptStop capturedStop;

  bool isCurrent() const;
  bool ownsAccount() const;
  bool _ownsCredentials() const;

  // A lease counted in activeApplyLeases; its release acts once. A lease of an attempt that
  // is not current counts nothing.
  std::function<void()> _lease();
  // Adopts the revision its own connect or stop took (next must be previous + 1); throws
  // StateError kNoLongerOwnsIntent otherwise.
  void _adoptOwnIntent(int previous, int next);
  // Releases every lease still held; the attempt stays usable.
  void finish();
  // Supersedes its connect in flight (taking the next revision as a stop does), then marks
  // itself cancelled and finishes; stops no tunnel by itself.
  void cancel();
  // Cancels when a connect is in flight; true when it did.
  bool cancelPendingConnect();
  // Stops the tunnel its connect started, with the attempt's rights; false without one.
  toolkit::async::Future<bool> stopOwnedNativeAttempt(std::function<void(int)> onIntent = nullptr);

  // Runs the body at once and waits for it at most kRunLimit; at the limit the attempt is
  // cancelled and the answer fails with TimeoutException kDidNotFinish (the body goes on).
  template <class T>
  toolkit::async::Future<T> run(std::function<toolkit::async::Future<T>()> body);

 private:
  std::map<std::uint64_t, std::function<void()>> _releases;
  std::uint64_t _nextLease = 0;
};

template <class T>
toolkit::async::Future<T> VPNConfigurationApplyAttempt::run(std::function<toolkit::async::Future<T>()> body) {
  namespace async = toolkit::async;
  async::Executor& executor = *async::Executor::current();
  async::Completer<T> answer(executor);
  std::weak_ptr<VPNConfigurationApplyAttempt> weak = weak_from_this();
  const async::Executor::TimerId timer = executor.postAfter(kRunLimit, [weak, answer] {
    if (answer.isCompleted()) return;
    if (auto self = weak.lock()) self->cancel();
    answer.tryCompleteError(std::make_exception_ptr(async::TimeoutException(kRunLimit, kDidNotFinish)));
  });
  async::Future<T> work = body();
  work.onComplete([answer, timer, ex = &executor](const async::Future<T>& done) {
    ex->cancel(timer);
    answer.tryCompleteFrom(done);
  });
  return answer.future();
}

}  // namespace korvel::app
