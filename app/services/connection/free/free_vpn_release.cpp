// Ending the running free session: its tunnel is stopped through the controller, then the
// session is ended at the backend, so its free slot is not held by a device that left it.

#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/free/free_vpn_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using free_vpn_detail::BusyMark;
using free_vpn_detail::state;
using toolkit::async::Future;
using toolkit::async::Task;

constexpr std::string_view kFreePrefix = "free:";
// The action and method as texts of their own: a literal turned into a temporary inside a
// co_await trips the compiler.
const std::string kSession = "session";
const std::string kDelete = "DELETE";

Task<bool> releaseTask() {
  if (state().busy) co_return false;
  const std::optional<std::string> id = MyVPN::state().activeServiceId;
  // Only an allocated session can be ended; "free:saved" names none.
  if (!id || !id->starts_with(kFreePrefix) || !FreeVpnConnection::_sessionId(id->substr(kFreePrefix.size()))) {
    co_return false;
  }
  const std::string sessionId = id->substr(kFreePrefix.size());
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const int intent = MyVPN::state().intentRevision;
  const NullableTest current = [scope, intent, id]() -> std::optional<bool> {
    return scope.isCurrent() && MyAPI::auth() && MyVPN::state().intentRevision == intent &&
           MyVPN::state().activeServiceId == id;
  };
  if (!*current()) co_return false;

  // The stop fires only at this revision and for this service (the conditional stop's own
  // test); once fired it runs at the revision it took itself, so its test asks for the
  // account alone.
  const std::function<Future<bool>()> stop = MyVPN::captureCurrentConditionalStop(
      [scope]() -> std::optional<bool> { return scope.isCurrent() && MyAPI::auth(); }, *id, DisconnectSource::user);
  const BusyMark busy;
  const Future<bool> stopping = stop();
  if (MyVPN::state().intentRevision != intent + 1) co_return false;
  const bool stopped = co_await stopping;
  if (!stopped || !scope.isCurrent()) co_return false;

  MyVPN::trace("free release: " + *id + " stopped, ending its session");
  FreeVpnRequestArgs end{.method = kDelete, .query = {}, .body = json::Json{{"session_id", sessionId}}};
  const Task<DataOrFailure<json::Json>> ending = freeVpnRequest(kSession, scope, scope.currencyTest(), std::move(end));
  const DataOrFailure<json::Json> ended = co_await ending;
  co_return scope.isCurrent() && ended.isSuccess();
}

}  // namespace

Future<bool> FreeVpnConnection::release() { return releaseTask().future(); }

}  // namespace korvel::app
