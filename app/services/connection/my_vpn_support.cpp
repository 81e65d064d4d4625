#include "app/services/connection/my_vpn_support.h"

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app::my_vpn {

int accountRevisionNow() { return MyAPI::accountRevision().value(); }

std::string tokenOwnerNow() { return MyAPI::auth() ? MyAPI::_accessTokenOwner(MyAPI::accessToken) : std::string(); }

AccountRequestScope captureScope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

bool signedInNow() { return MyAPI::auth(); }

bool sameNativeAccount(const AccountRequestScope& a, const AccountRequestScope& b) {
  return a.isCurrentNativeSession() && b.isCurrentNativeSession() &&
         a.expectedAccountRevision() == b.expectedAccountRevision() && a.owner() == b.owner();
}

namespace {
const time::Clock& clock() {
  if (toolkit::async::Executor* ex = toolkit::async::Executor::current()) return ex->clock();
  return time::SystemClock::instance();
}
}  // namespace

time::MonoTime monoNow() { return clock().now(); }
time::WallTime wallNow() { return clock().wallNow(); }

bool notFalse(const NullableTest& test) {
  if (!test) return true;
  const std::optional<bool> answer = test();
  return !answer.has_value() || *answer;
}

bool answersTrue(const NullableTest& test) {
  if (!test) return false;
  const std::optional<bool> answer = test();
  return answer.has_value() && *answer;
}

bool isDraxo(const VpnDriver& driver) { return dynamic_cast<const DraxoVPNProtocol*>(driver.get()) != nullptr; }

std::string kindName(VPNProtocolType kind) { return std::string(vpnProtocolTypeName(kind)); }

toolkit::async::Task<ConnectionStatus> boundedStatus(VpnDriver driver, bool traceSilence) {
  try {
    co_return co_await toolkit::async::timeout(driver->status(), MyVPN::_statusProbeBudget);
  } catch (const toolkit::async::TimeoutException&) {
    if (traceSilence) {
      MyVPN::trace("status: " + kindName(driver->type()) + " silent for " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(MyVPN::_statusProbeBudget).count()) +
                   "s");
    }
  } catch (...) {
  }
  co_return ConnectionStatus::unknown;
}

}  // namespace korvel::app::my_vpn
