#include "native/draxo/core/draxo2/handshake/hello.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "native/draxo/core/draxo2/handshake/tests/handshake_test_support.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"

namespace korvel::core::draxo2 {
namespace {

using testing::firstHello;

TEST(HelloTest, WritesCompactJSONInWireOrder) {
  hello h = firstHello();
  EXPECT_EQ(h.marshalJSON(),
            "{\"protocol\":\"korvel-draxo\",\"major\":2,\"minor\":0,"
            "\"session_id\":\"00112233445566778899aabbccddeeff\",\"generation\":1,\"carrier_seq\":0,"
            "\"join\":false,\"features\":[\"tcp\",\"udp\",\"credit\"],\"max_chunk\":16384,"
            "\"max_datagram\":1350,\"stream_window\":1048576,\"connection_window\":4194304,"
            "\"max_flows\":1024,\"routing_revision\":7}");
  h.Join = true;
  h.CarrierSeq = 131072;
  h.CarrierRole = "standby";
  h.Features = std::vector<std::string>{};
  EXPECT_EQ(h.marshalJSON(),
            "{\"protocol\":\"korvel-draxo\",\"major\":2,\"minor\":0,"
            "\"session_id\":\"00112233445566778899aabbccddeeff\",\"generation\":1,\"carrier_seq\":131072,"
            "\"join\":true,\"features\":[],\"max_chunk\":16384,"
            "\"max_datagram\":1350,\"stream_window\":1048576,\"connection_window\":4194304,"
            "\"max_flows\":1024,\"routing_revision\":7,\"carrier_role\":\"standby\"}");
}

TEST(HelloTest, Validate) {
  struct Case {
    const char* name;
    std::function<void(hello&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"as built", [](hello&) {}, true},
      {"other protocol", [](hello& h) { h.Protocol = "korvel-draxo2"; }, false},
      {"major 1", [](hello& h) { h.Major = 1; }, false},
      {"any minor", [](hello& h) { h.Minor = 9; }, true},
      {"upper-case session id", [](hello& h) { h.SessionID = "00112233445566778899AABBCCDDEEFF"; }, false},
      {"generation 0", [](hello& h) { h.Generation = 0; }, false},
      {"carrier_seq 1048576", [](hello& h) { h.CarrierSeq = 1048576; }, true},
      {"carrier_seq 1048577", [](hello& h) { h.CarrierSeq = 1048577; }, false},
      {"no features", [](hello& h) { h.Features.reset(); }, false},
      {"max_chunk 1023", [](hello& h) { h.MaxChunk = 1023; }, false},
      {"max_chunk 16385", [](hello& h) { h.MaxChunk = 16385; }, false},
      {"max_datagram 1199", [](hello& h) { h.MaxDatagram = 1199; }, false},
      {"max_datagram 65507", [](hello& h) { h.MaxDatagram = 65507; }, true},
      {"max_datagram 65508", [](hello& h) { h.MaxDatagram = 65508; }, false},
      {"stream_window 65535", [](hello& h) { h.StreamWindow = 65535; }, false},
      {"connection_window below stream_window", [](hello& h) { h.ConnectionWindow = h.StreamWindow - 1; }, false},
      {"connection_window 67108865", [](hello& h) { h.ConnectionWindow = 67108865; }, false},
      {"max_flows 0", [](hello& h) { h.MaxFlows = 0; }, false},
      {"max_flows 4096", [](hello& h) { h.MaxFlows = 4096; }, true},
      {"max_flows 8192", [](hello& h) { h.MaxFlows = 8192; }, false},
      {"standby on a joining carrier", [](hello& h) { h.Join = true; h.CarrierRole = "standby"; }, true},
      {"standby on a first carrier", [](hello& h) { h.CarrierRole = "standby"; }, false},
      {"other role", [](hello& h) { h.Join = true; h.CarrierRole = "spare"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hello h = firstHello();
    c.change(h);
    const runtime::Error err = h.validate();
    if (c.valid) {
      EXPECT_FALSE(err) << err;
    } else {
      EXPECT_TRUE(runtime::is(err, ErrProtocol())) << err;
    }
  }
  hello h = firstHello();
  h.MaxChunk = 100;
  EXPECT_EQ(h.validate().message(), "draxo2: protocol violation: hello max_chunk 100 outside 1024 to 16384");
}

}  // namespace
}  // namespace korvel::core::draxo2
