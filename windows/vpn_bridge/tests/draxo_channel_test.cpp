#include <gtest/gtest.h>

#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner {
namespace {

using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodOutcome;
using bridge_testing::BridgeFixture;

TEST_F(BridgeFixture, DraxoAnswersItsDefaultsWhileNoCoreIsLoaded) {
  struct Case {
    const char* method;
    EncodableValue value;
  };
  const Case cases[] = {
      {"capabilities", EncodableMap{{"wire_major", std::int32_t{1}}, {"packet_adapter", true},
                                    {"owned_operations", std::int32_t{1}}}},
      {"status", "disconnected"},
      {"routeCheck", EncodableMap{{"known", false}, {"captured", false}, {"tunnel_if", std::int64_t{0}},
                                  {"best_if", std::int64_t{0}}}},
      {"adapterState", EncodableMap{{"known", false}, {"ipv4", false}, {"dns", false}}},
      {"diagnostics", EncodableList{}},
      {"qualityMetrics", EncodableValue()},
      {"clearDiagnostics", true},
      {"blockedEvents", "[]"},
      {"appRoutesStatus", "off"},
      {"clearBlockedEvents", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(kDraxoChannelName, c.method, EncodableMap{{"ignored", 1}}), MethodOutcome::success(c.value))
        << c.method;
  }
  for (const char* method : {"connect", "disconnect", "renew", "blockNotice", "cancelNativeStart", "Status"}) {
    EXPECT_TRUE(call(kDraxoChannelName, method).isNotImplemented()) << method;
  }
}

}  // namespace
}  // namespace korvel::runner
