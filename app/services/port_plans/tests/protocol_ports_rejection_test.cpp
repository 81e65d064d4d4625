// The backend's refusal of a ports read or save: its code, from the body or the status, the
// slots it names and the kinds behind them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/port_plans/model/protocol_ports_rejection.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

json::Json parsed(const char* text) { return json::parse(text).value(); }

// A string error_code wins over the status: "maintenance" with 503 stays "maintenance". Without
// one, 409 stands for "operation_running" and 503 for "protocol_ports_unavailable"; with 400 or no
// status there is no rejection at all.
TEST(ProtocolPortsRejection, CodeFromTheBodyElseFromTheStatus) {
  struct Case {
    const char* body;
    std::optional<int> status;
    std::optional<std::string> code;
  };
  const std::vector<Case> cases = {
      {R"({"error_code":"port_conflict"})", 422, "port_conflict"},
      {R"({"error_code":"maintenance"})", 503, "maintenance"},
      {R"({})", 409, "operation_running"},
      {R"({"message":"busy"})", 503, "protocol_ports_unavailable"},
      {R"({"error_code":null})", 409, "operation_running"},
      {R"("not an object")", 409, "operation_running"},
      {R"([1,2])", 503, "protocol_ports_unavailable"},
      {R"({})", 400, std::nullopt},
      {R"({"error_code":7})", 400, std::nullopt},
      {R"({})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ProtocolPortsRejection> r = ProtocolPortsRejection::fromBody(parsed(c.body), c.status);
    // Folds a missing rejection into an absent code, so one comparison covers both outcomes. The 0
    // for a missing status appears only in the failure message.
    EXPECT_EQ(r ? std::optional<std::string>(r->errorCode) : std::nullopt, c.code) << c.body << " " << c.status.value_or(0);
  }
}

TEST(ProtocolPortsRejection, ReadsTheDetailsAndTheKindsTheyName) {
  struct Case {
    const char* details;
    ProtocolPortsRejection expected;
    // The kind is expected from the text before the first colon, or from the whole key when it has
    // none, as with "ikev2". An unknown name such as "korvel-draxo:0" keeps its text but gives no
    // kind.
    std::optional<ProtocolKind> kind;
    std::optional<ProtocolKind> otherKind;
  };
  // Details of the wrong type count as absent rather than spoiling the rejection: a numeric key is
  // dropped, the text "true" leaves fallback false, and details that are no object leave just the
  // code.
  const std::vector<Case> cases = {
      {R"({"key":"wireguard:1","other":"draxo:0","service":"openconnect","fallback":true,"reason":"x"})",
       {"port_conflict", "wireguard:1", "draxo:0", "openconnect", true},
       ProtocolKind::wireguard,
       ProtocolKind::draxo},
      {R"({"key":"vlessXhttp:0:extra","other":"korvel-draxo:0"})",
       {"port_conflict", "vlessXhttp:0:extra", "korvel-draxo:0", std::nullopt, false},
       ProtocolKind::vlessXhttp,
       std::nullopt},
      {R"({"key":"ikev2"})", {"port_conflict", "ikev2", std::nullopt, std::nullopt, false}, ProtocolKind::ikev2,
       std::nullopt},
      {R"({"key":3,"other":null,"fallback":"true"})", {"port_conflict"}, std::nullopt, std::nullopt},
      {R"("details")", {"port_conflict"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The details are spliced in as raw JSON, so a case can supply an object or a bare string.
    const std::string body = std::string(R"({"error_code":"port_conflict","details":)") + c.details + "}";
    const std::optional<ProtocolPortsRejection> r = ProtocolPortsRejection::fromBody(json::parse(body).value(), 422);
    // Stops the test here when there is no rejection, since the lines below dereference it.
    ASSERT_TRUE(r) << c.details;
    EXPECT_EQ(*r, c.expected) << c.details;
    EXPECT_EQ(r->kind(), c.kind) << c.details;
    EXPECT_EQ(r->otherKind(), c.otherKind) << c.details;
  }
}

}  // namespace
}  // namespace korvel::app
