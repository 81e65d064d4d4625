#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "native/draxo/core/draxo2/control/authorized.h"
#include "native/draxo/core/draxo2/control/capabilities.h"
#include "native/draxo/core/draxo2/control/session_info.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {
namespace {

TEST(SessionRecordsTest, CapabilitiesJSON) {
  Capabilities c{{"tcp", "credit"}, 16384, 1350, 4};
  EXPECT_EQ(c.marshalJSON(), "{\"features\":[\"tcp\",\"credit\"],\"max_chunk\":16384,\"max_datagram\":1350,\"carriers\":4}");
  EXPECT_EQ(Capabilities{}.marshalJSON(), "{\"features\":[],\"max_chunk\":0,\"max_datagram\":0,\"carriers\":0}");
}

TEST(SessionRecordsTest, SessionInfoJSON) {
  SessionInfo info;
  EXPECT_EQ(info.marshalJSON(), "{\"routing_revision\":0,\"split_config_revision\":0,\"policy_generation\":0}");
  info.RoutingRevision = 4294967295;
  info.SplitConfigRevision = 1LL << 40;
  info.PolicyGeneration = 3;
  info.DeviceID = "dev-1";
  info.EntryNodeID = "node-\"a\"";
  info.DeviceSessionID = "s";
  info.Generation = 1;
  EXPECT_EQ(info.marshalJSON(),
            "{\"routing_revision\":4294967295,\"split_config_revision\":1099511627776,\"policy_generation\":3,"
            "\"device_id\":\"dev-1\",\"entry_node_id\":\"node-\\\"a\\\"\",\"device_session_id\":\"s\","
            "\"generation\":1}");
}

TEST(SessionRecordsTest, RoutingRevisionsAreCheckedAgainstEachOther) {
  struct Case {
    const char* name;
    std::int64_t session;
    std::uint32_t offered;
    const char* error;  // empty when accepted
  };
  const std::vector<Case> cases = {
      {"same", 7, 7, ""},
      {"none in the session record", 0, 7, ""},
      {"largest 32-bit", 4294967295, 4294967295, ""},
      {"different", 8, 7, "draxo2: session routing revision 8 differs from the offered 7"},
      {"set where none is offered", 8, 0, "draxo2: session routing revision 8 differs from the offered 0"},
      // 2^32 + 7 would read as 7 if cut to 32 bits.
      {"beyond 32 bits", 4294967303, 7, "draxo2: session routing revision 4294967303 outside 0 to 4294967295"},
      {"negative", -1, 4294967295, "draxo2: session routing revision -1 outside 0 to 4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionInfo info;
    info.RoutingRevision = c.session;
    const runtime::Error err = checkRoutingRevision(info, c.offered);
    EXPECT_EQ(err.message(), c.error);
  }
}

TEST(SessionRecordsTest, AuthorizedReadsStrictly) {
  auto good = parseAuthorized(crypto::asBytes("{\"policy_generation\":4,\"lease_seconds\":3600,\"extra\":true}"));
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good->PolicyGeneration, 4u);
  EXPECT_EQ(good->LeaseSeconds, 3600u);
  EXPECT_TRUE(parseAuthorized(crypto::asBytes("{}")));
  for (const char* bad : {"[]", "{\"lease_seconds\":-1}", "{\"lease_seconds\":4294967296}",
                          "{\"lease_seconds\":\"1\"}", "{\"a\":1,\"a\":1}", "{} {}", "{"}) {
    SCOPED_TRACE(bad);
    auto result = parseAuthorized(crypto::asBytes(bad));
    ASSERT_FALSE(result);
    EXPECT_TRUE(runtime::is(result.error(), ErrProtocol())) << result.error();
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
