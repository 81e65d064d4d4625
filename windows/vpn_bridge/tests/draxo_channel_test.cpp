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
  for (const char* method : {"cancelNativeStart", "Status", "connect "}) {
    EXPECT_TRUE(call(kDraxoChannelName, method).isNotImplemented()) << method;
  }
}

// Without a core the owned calls end in their refusals, and a connect that passes its argument
// checks fails to load the core without leaving an operation behind.
TEST_F(BridgeFixture, DraxoOwnedCallsWithoutACore) {
  const EncodableMap connect{{"profile", "envelope"}, {"seed", toolkit::channels::Bytes{1, 2, 3}},
                             {"trust_roots", "{}"}, {"operation_id", "0123456789abcdef0123456789abcdef"}};
  const auto loading = call(kDraxoChannelName, "connect", connect);
  ASSERT_TRUE(loading.isError());
  EXPECT_EQ(loading.errorCode(), "MISSING_BINARY");
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  EXPECT_EQ(call(kDraxoChannelName, "disconnect"),
            MethodOutcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"));
  EXPECT_EQ(call(kDraxoChannelName, "renew", EncodableMap{{"profile", "p"}}),
            MethodOutcome::error("OPERATION_UNKNOWN", "Renew cannot borrow the current Windows owner"));
  EXPECT_EQ(call(kDraxoChannelName, "blockNotice", EncodableMap{}),
            MethodOutcome::success(
                R"({"schema_version":1,"supported":false,"events":[],"native_notice_producer":false})"));
}

// The seed reaches the core as standard Base64 of its bytes, whether the app sent a byte list
// or a text; anything else reads as no seed, and a seed beyond the bound as too large.
TEST(DraxoSeedArgTest, TheSeedIsAlwaysTheBase64OfItsBytes) {
  struct Case {
    EncodableValue seed;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {toolkit::channels::Bytes{0xfb, 0xff, 0x00}, "+/8A"},
      {EncodableValue("abc"), "YWJj"},
      {EncodableValue(""), ""},
      {EncodableValue(7), ""},
      {toolkit::channels::Bytes(kMaxDraxoSeedBytes + 1, 1), std::nullopt},
      {EncodableValue(std::string(kMaxDraxoSeedBytes + 1, 'a')), std::nullopt},
  };
  for (const auto& c : cases) {
    const toolkit::channels::MethodCall call("connect", EncodableMap{{"seed", c.seed}});
    EXPECT_EQ(GetSeedArg(call), c.expected) << c.expected.value_or("(too large)");
  }
  EXPECT_EQ(GetSeedArg(toolkit::channels::MethodCall("connect", EncodableValue("not a map"))), "");
}

// A seed over the bound is answered as too large, after the operation id and before
// anything is loaded; one at the bound goes on (to the missing core here).
TEST_F(BridgeFixture, DraxoConnectAnswersASeedOverItsBoundAsTooLarge) {
  const auto connect = [](EncodableValue seed, const char* id) {
    return EncodableMap{{"profile", "envelope"}, {"seed", std::move(seed)}, {"trust_roots", "{}"}, {"operation_id", id}};
  };
  const auto tooLarge = MethodOutcome::error("INVALID_ARGS", "profile, seed or trust_roots is too large");
  const char* id = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(call(kDraxoChannelName, "connect", connect(toolkit::channels::Bytes(kMaxDraxoSeedBytes + 1, 1), id)),
            tooLarge);
  EXPECT_EQ(call(kDraxoChannelName, "connect", connect(std::string(kMaxDraxoSeedBytes + 1, 'a'), id)), tooLarge);
  EXPECT_EQ(call(kDraxoChannelName, "connect", connect(toolkit::channels::Bytes(kMaxDraxoSeedBytes + 1, 1), "short")),
            MethodOutcome::error("OPERATION_OWNER_REQUIRED", "Expected original operation_id"));
  const auto atBound = call(kDraxoChannelName, "connect", connect(toolkit::channels::Bytes(kMaxDraxoSeedBytes, 1), id));
  ASSERT_TRUE(atBound.isError());
  EXPECT_EQ(atBound.errorCode(), "MISSING_BINARY");
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
}

}  // namespace
}  // namespace korvel::runner
