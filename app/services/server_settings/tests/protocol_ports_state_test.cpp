/*
 * Checks how ports answers and refusals are read from JSON, with bodies written inline and no
 * server. One test covers the plan's order and flags; the other two cover where a rejection's code
 * comes from and how strictly its details are read.
 */
#include "app/services/server_settings/protocol_ports_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Six elements go in, and the text "noise" and the number 7 are skipped. The four objects arrive
// as vless, nothing-known, wireguard, korvel-draxo and must leave in the order of the kinds.
TEST(ProtocolPortsState, KeepsObjectEntriesInTheOrderOfTheKinds) {
  const ProtocolPortsState state = ProtocolPortsState::fromJson(json::parse(R"({
    "protocols": [{"protocol":"vless","ports":[443]}, "noise", {"protocol":"nothing-known"},
                  {"protocol":"wireguard","ports":[51820]}, 7, {"protocol":"korvel-draxo","ports":[22]}],
    "draxo_extra_supported": "true", "applying": true, "active": false})").value());
  std::vector<std::string> order;
  for (const ProtocolPortsEntry& entry : state.protocols) order.push_back(entry.protocol);
  EXPECT_EQ(order, (std::vector<std::string>{"korvel-draxo", "wireguard", "vless", "nothing-known"}));
  EXPECT_EQ(state.protocols[0].kind, std::optional<VPNProtocolType>(VPNProtocolType::korvelDraxo));
  // An unknown name keeps its entry, with no kind and in last place.
  EXPECT_EQ(state.protocols[3].kind, std::nullopt);
  // The ports are not parsed; they stay in the copied entry as they were sent.
  EXPECT_EQ(state.protocols[1].fields["ports"][0], 51820);
  EXPECT_FALSE(state.draxoExtraSupported) << "true only for a JSON true";
  EXPECT_TRUE(state.applying);
  EXPECT_EQ(state.active, std::optional<bool>(false));
  // A text is no truth value, so the result is none and not false. The body also lacks
  // "protocols", which must not disturb the read.
  EXPECT_EQ(ProtocolPortsState::fromJson(json::parse(R"({"active":"yes"})").value()).active, std::nullopt);
}

TEST(ProtocolPortsRejection, CodeFromTheBodyElseFromTheStatus) {
  struct Case {
    const char* body;
    std::optional<int> status;
    std::optional<std::string> code;
  };
  // The second case shows the body's code winning over the 503 fallback. A body that is not an
  // object still gets the 409 code, and an empty object under 422 or without a status gives no
  // rejection.
  const std::vector<Case> cases = {
      {R"({"error_code":"port_in_use"})", 422, "port_in_use"},
      {R"({"error_code":"port_in_use"})", 503, "port_in_use"},
      {R"({})", 409, "operation_running"},
      {R"({"message":"busy"})", 503, "protocol_ports_unavailable"},
      {R"("not an object")", 409, "operation_running"},
      {R"({})", 422, std::nullopt},
      {R"({})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ProtocolPortsRejection> r = ProtocolPortsRejection::fromBody(json::parse(c.body).value(), c.status);
    // The 0 only stands in for a missing status in the failure text.
    EXPECT_EQ(r ? std::optional<std::string>(r->code) : std::nullopt, c.code) << c.body << " " << c.status.value_or(0);
  }
}

TEST(ProtocolPortsRejection, ReadsTheDetails) {
  const std::optional<ProtocolPortsRejection> r = ProtocolPortsRejection::fromBody(
      json::parse(R"({"error_code":"port_in_use","details":{"key":"wireguard:1","other":"vless:0","service":"svc-2",)"
                  R"("fallback":true}})")
          .value(),
      422);
  // Must stop the test here, as the lines below dereference the optional.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->key, std::optional<std::string>("wireguard:1"));
  EXPECT_EQ(r->other, std::optional<std::string>("vless:0"));
  EXPECT_EQ(r->service, std::optional<std::string>("svc-2"));
  EXPECT_TRUE(r->fallback);
  // There is no "error_code", so the 409 supplies one and a rejection exists to look into. Its
  // details are of the wrong types: "true" as text leaves the flag false, and the number 3 as a
  // key is not turned into text.
  const std::optional<ProtocolPortsRejection> loose =
      ProtocolPortsRejection::fromBody(json::parse(R"({"details":{"fallback":"true","key":3}})").value(), 409);
  ASSERT_TRUE(loose);
  EXPECT_FALSE(loose->fallback);
  EXPECT_EQ(loose->key, std::nullopt);
}

}  // namespace
}  // namespace korvel::app
