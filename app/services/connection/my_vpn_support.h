#pragma once

// Small helpers the controller's files share: the account facts a currency test reads, the
// present time on the app's clock, nullable tests, and a driver's status bounded by the
// probe budget.

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/connection/my_vpn.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app::my_vpn {

int accountRevisionNow();
// The owner claim of the access token held now; empty when signed out.
std::string tokenOwnerNow();
AccountRequestScope captureScope();
bool signedInNow();
// Both scopes are current native sessions of one account (revision and token owner).
bool sameNativeAccount(const AccountRequestScope& a, const AccountRequestScope& b);

time::MonoTime monoNow();
time::WallTime wallNow();

// True unless the test is given and answers false (none and an answer of none pass).
bool notFalse(const NullableTest& test);
// True only when the test is given and answers true.
bool answersTrue(const NullableTest& test);

bool isDraxo(const VpnDriver& driver);

// The driver's status within the probe budget; unknown on time-out or failure. With
// `traceSilence` a time-out writes "status: <kind> silent for 6s".
toolkit::async::Task<ConnectionStatus> boundedStatus(VpnDriver driver, bool traceSilence);

// A future that completes, without value or failure, once `work` completed either way.
template <class T>
toolkit::async::Future<void> settledOf(const toolkit::async::Future<T>& work) {
  toolkit::async::Completer<void> done;
  work.onComplete([done](const toolkit::async::Future<T>&) { done.tryComplete(); });
  return done.future();
}

// The stored name of a kind ("korvelDraxo").
std::string kindName(VPNProtocolType kind);

// Ends a connect's pending mark (MyVPN::_endPendingConnect) on every way out of the connect.
struct PendingConnectMark {
  explicit PendingConnectMark(std::uint64_t pending) : token(pending) {}
  PendingConnectMark(const PendingConnectMark&) = delete;
  PendingConnectMark& operator=(const PendingConnectMark&) = delete;
  ~PendingConnectMark() { MyVPN::_endPendingConnect(token); }
  std::uint64_t token;
};

}  // namespace korvel::app::my_vpn
