#include "native/draxo/core/draxo2/client/client_hello.h"
#include "native/draxo/core/draxo2/carrier/ssh_carrier2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/client/client_config.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;

const std::array<std::uint8_t, 16> kID = {0x0b, 0xad, 0xca, 0xfe, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST(ClientHelloTest, FlowsAboveTheWireFieldTravelAsAFeature) {
  struct Case {
    const char* name;
    std::int64_t maxFlows;
    std::uint32_t field;
    std::optional<std::string> feature;
  };
  const Case cases[] = {
      {"8192 offers 4096 and flows-8192", 8192, 4096, "flows-8192"},
      {"above 8192 is capped at 8192", 20000, 4096, "flows-8192"},
      {"5000 asks for 5000", 5000, 4096, "flows-5000"},
      {"exactly 4096 fits the field", 4096, 4096, std::nullopt},
      {"1024 fits the field", 1024, 1024, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientConfig cfg;
    cfg.Limits = DefaultLimits();
    cfg.Limits.MaxFlows = c.maxFlows;
    const hello h = helloRole(cfg, kID, 0, false, "");
    EXPECT_EQ(h.MaxFlows, c.field);
    std::vector<std::string> want = DefaultLimits().Features;
    if (c.feature) want.push_back(*c.feature);
    EXPECT_EQ(h.Features, want);
    EXPECT_FALSE(h.validate()) << h.validate();
  }
}

TEST(ClientHelloTest, CarriesTheSessionTheSequenceAndTheRole) {
  ClientConfig cfg;
  cfg.Limits = DefaultLimits();
  cfg.Limits.RoutingRevision = 77;
  const hello first = helloRole(cfg, kID, 0, false, "");
  EXPECT_EQ(first.Protocol, "korvel-draxo");
  EXPECT_EQ(first.Major, 2u);
  EXPECT_EQ(first.Minor, 0u);
  EXPECT_EQ(first.Generation, 1u);
  EXPECT_EQ(first.SessionID, "0badcafe0405060708090a0b0c0d0e0f");
  EXPECT_EQ(first.RoutingRevision, 77u);
  EXPECT_EQ(first.StreamWindow, 4194304u);
  EXPECT_EQ(first.ConnectionWindow, 8388608u);
  EXPECT_EQ(first.MaxChunk, 16384u);
  EXPECT_EQ(first.MaxDatagram, 65507u);
  EXPECT_EQ(first.marshalJSON().find("carrier_role"), std::string::npos);

  const hello standby = helloRole(cfg, kID, standbySeqBase, true, kStandbyRole);
  EXPECT_TRUE(standby.Join);
  EXPECT_EQ(standby.CarrierSeq, 131072u);
  EXPECT_EQ(standby.CarrierRole, "standby");
  EXPECT_NE(standby.marshalJSON().find(R"("carrier_role":"standby")"), std::string::npos);
}

TEST(ClientHelloTest, HandshakeErrorsAreMappedByCode) {
  const runtime::Error other = runtime::Error::make(runtime::ErrorKind::other, "boom");
  EXPECT_TRUE(runtime::is(handshakeError(SessionError{CodeSessionMismatch}.err()), ErrSessionLost()));
  EXPECT_TRUE(runtime::is(handshakeError(SessionError{CodeSessionUnknown}.err()), ErrSessionLost()));
  EXPECT_EQ(handshakeError(SessionError{CodeSessionMismatch}.err()).message(), "draxo2: session lost on the node");

  const runtime::Error denied = handshakeError(SessionError{draxo::PolicyDenied}.err());
  EXPECT_EQ(draxo::codeOf(denied), draxo::PolicyDenied);
  EXPECT_TRUE(terminal(denied));
  EXPECT_FALSE(terminal(SessionError{draxo::PolicyDenied}.err()));  // before the mapping it is not
  EXPECT_EQ(draxo::codeOf(handshakeError(SessionError{draxo::Code(63)}.err())), draxo::Code(63));

  const runtime::Error above = SessionError{draxo::Code(66)}.err();
  EXPECT_TRUE(handshakeError(above).sameAs(above));
  EXPECT_TRUE(handshakeError(other).sameAs(other));
  EXPECT_TRUE(handshakeError(runtime::Error{}).ok());
}

class ClientConfigTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  static CarrierDialer nullDialer() {
    return [](runtime::CancelToken, int) -> asio::awaitable<preDial> { return noDial(); };
  }
  static asio::awaitable<preDial> noDial() { co_return preDial{}; }
};

TEST_F(ClientConfigTest, FillsTheDefaults) {
  ClientConfig cfg;
  cfg.Dial = nullDialer();
  cfg.Carriers = -3;
  cfg.Limits.RoutingRevision = 9;
  auto full = withDefaults(rt, cfg);
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->Carriers, 4);
  EXPECT_EQ(full->StallReplace, 8s);
  EXPECT_EQ(full->AllDownGrace, 25s);
  EXPECT_EQ(full->Stagger, 150ms);
  EXPECT_EQ(full->CarrierRefresh, time::Duration::zero());
  draxo2::Limits want = DefaultLimits();
  want.RoutingRevision = 9;  // the caller's revision survives the default limits
  EXPECT_EQ(full->Limits, want);
  EXPECT_EQ(want.Features, (std::vector<std::string>{"m4", "dgram-dup", "resume", "credit"}));
  EXPECT_EQ(want.MaxFlows, 8192);
  EXPECT_EQ(want.UDPIdle, 60s);
  EXPECT_EQ(want.IdleProbe, 15s);

  // Given limits are kept; a standby request adds its feature once, last.
  cfg.Limits.MaxChunk = 1200;
  cfg.Limits.Features = {"m4"};
  cfg.Standby = true;
  full = withDefaults(rt, cfg);
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->Limits.MaxChunk, 1200);
  EXPECT_EQ(full->Limits.Features, (std::vector<std::string>{"m4", "standby"}));
  cfg.Limits.Features = {"standby", "m4"};
  full = withDefaults(rt, cfg);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->Limits.Features, (std::vector<std::string>{"standby", "m4"}));
}

TEST_F(ClientConfigTest, TheFamilyDialerIsTheDialerWhenNoneIsSet) {
  ClientConfig cfg;
  EXPECT_TRUE(runtime::is(withDefaults(rt, cfg).error(), errNoDialer()));
  EXPECT_EQ(errNoDialer().message(), "draxo2: no carrier dialer");

  cfg.Families = std::make_shared<FamilyDialer>();
  auto full = withDefaults(rt, cfg);
  ASSERT_TRUE(full) << full.error();
  ASSERT_TRUE(static_cast<bool>(full->Dial));
  // The family dialer without addresses answers its own error through the client's dialer.
  auto out = runtime::testing::start(rt, full->Dial(runtime::CancelToken(), 0));
  clock.runUntilIdle();
  ASSERT_TRUE(out.ready());
  EXPECT_TRUE(runtime::is(out.value()->err, errNoFamilyAddress()));
}

TEST_F(ClientConfigTest, ARoutingRevisionTheOfferCannotCarryIsRefused) {
  struct Case {
    const char* name;
    std::int64_t record;
    std::uint32_t offered;
    bool ok;
  };
  const Case cases[] = {
      {"the same revision", 7, 7, true},
      {"none in the record", 0, 7, true},
      {"the largest 32-bit revision", 4294967295, 4294967295u, true},
      {"another revision", 8, 7, false},
      {"one past 32 bits, whose low bits match the offer", 4294967296 + 7, 7, false},
      {"a negative revision", -1, 4294967295u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientConfig cfg;
    cfg.Dial = nullDialer();
    cfg.Session.Session.RoutingRevision = c.record;
    cfg.Limits.RoutingRevision = c.offered;
    auto full = withDefaults(rt, cfg);
    EXPECT_EQ(full.ok(), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(full.error().message().starts_with("draxo2: ")) << full.error();
    }
  }
}

TEST(ClientHelloTest, StallMarksReachTheConnectionBeneath) {
  struct marked : runtime::Conn, runtime::StallMarker {
    int marks = 0;
    asio::awaitable<runtime::IoResult> read(std::span<std::byte>) override { co_return runtime::IoResult{}; }
    asio::awaitable<runtime::IoResult> write(std::span<const std::byte>) override { co_return runtime::IoResult{}; }
    runtime::Error close() override { return {}; }
    runtime::ConnAddress localAddress() const override { return {}; }
    runtime::ConnAddress remoteAddress() const override { return {}; }
    runtime::Error setReadDeadline(time::MonoTime) override { return {}; }
    runtime::Error setWriteDeadline(time::MonoTime) override { return {}; }
    void markStalled() override { ++marks; }
    void* findCapability(const std::type_info& type) override {
      return runtime::detail::offerCapability<runtime::StallMarker>(this, type);
    }
  };
  auto conn = std::make_shared<marked>();
  markRWCStalled(conn);
  EXPECT_EQ(conn->marks, 1);
  markRWCStalled(nullptr);  // ignored
}

}  // namespace
}  // namespace korvel::core::draxo2
