// The reply rule of the protocol ports calls: which answers are a port plan, and what a
// refusal carries for the port screens (its text, code and rejection).

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Feeds a status and a parsed body straight into protocolPortsResult, so no request is involved
// and the table can pair statuses with bodies freely.
TEST(ProtocolPortsResult, ASuccessIsThePlanAndEverythingElseAFailure) {
  struct Case {
    const char* what;
    std::optional<int> status;
    const char* body;
    std::optional<std::string> message;  // none: a success
    // None also for a failure that carries no code, such as the 200 whose body says "port_range".
    std::optional<std::string> code;
    std::optional<ProtocolPortsRejection> rejection;
  };
  // A code in the body becomes a rejection under 422 but not under 200. The statuses 409 and 503
  // supply a code themselves, even where the body is a bare string, while 400 without one keeps
  // its message alone. In the full rejection, the nullopt stands for the service, which that body
  // does not name.
  const std::vector<Case> cases = {
      {"a success", 200,
       R"({"status":"success","data":{"protocols":[{"protocol":"wireguard","slots":[{"port":51820,"protos":"udp"}]}]}})",
       std::nullopt, std::nullopt, std::nullopt},
      {"an error envelope in a 200 has no rejection", 200, R"({"status":"error","error_code":"port_range"})",
       "unexpected_error", std::nullopt, std::nullopt},
      {"a success without an object", 200, R"({"status":"success","data":[1]})", "unexpected_error", std::nullopt,
       std::nullopt},
      {"a 200 that is not an object", 200, R"("ok")", "unexpected_error", std::nullopt, std::nullopt},
      {"a 200's message is shown", 200, R"({"status":"error","message":"Not now"})", "Not now", std::nullopt,
       std::nullopt},
      {"a refusal with its details", 422,
       R"({"status":"error","message":"Clash","error_code":"port_conflict",
           "details":{"key":"wireguard:0","other":"korvel:0","fallback":true}})",
       "Clash", "port_conflict", ProtocolPortsRejection{"port_conflict", "wireguard:0", "korvel:0", std::nullopt, true}},
      {"a busy server without a code", 409, R"({})", MyAPI::_getErrorMessage(409), "operation_running",
       ProtocolPortsRejection{"operation_running"}},
      {"an unavailable feature without a code", 503, R"("down")", MyAPI::_getErrorMessage(503),
       "protocol_ports_unavailable", ProtocolPortsRejection{"protocol_ports_unavailable"}},
      {"another status without a code", 400, R"({"message":"Bad"})", "Bad", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const DataOrFailure<ProtocolPortsState> result =
        protocolPortsResult(c.status, json::parse(c.body).value());
    EXPECT_EQ(result.message(), c.message) << c.what;
    EXPECT_EQ(result.code(), c.code) << c.what;
    // The pointer form of any_cast gives null, and does not throw, when the details are empty or
    // hold another type. Cases without a rejection can thus be compared as none.
    const auto* rejection = std::any_cast<ProtocolPortsRejection>(&result.details());
    EXPECT_EQ(rejection != nullptr ? std::optional(*rejection) : std::nullopt, c.rejection) << c.what;
    if (!c.message) {
      // Stops the whole test, not just this case, because the next line dereferences the data.
      ASSERT_TRUE(result.data()) << c.what;
      // Applies to each success case, so a further one added to the table would also need 51820 in
      // WireGuard's first slot.
      EXPECT_EQ(result.data()->plan.of(ProtocolKind::wireguard)->currentSlots[0].port, 51820);
    }
  }
}

}  // namespace
}  // namespace korvel::app
