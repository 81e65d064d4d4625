// The fixed answers of the protocol 2 pool: which failed dials count against the engine,
// the endpoint each dial asks for, the redial waits, the limits and the client settings
// the pool dials with, and what a pool without a session answers.

#include "native/draxo/pools/draxo2/draxo2_pool.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/pool_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;

// One table row: name becomes the suffix of the generated test's name, so gtest needs it unique in
// the table and made of letters, digits or underscores, while counts is the verdict expected for
// err.
struct failureCase {
  const char* name;
  runtime::Error err;
  bool counts;
};

class EngineDialFailures : public ::testing::TestWithParam<failureCase> {};

// The error is streamed on failure because the assertion alone prints two booleans.
TEST_P(EngineDialFailures, CountOnlyWhatSaysTheEngineFailed) {
  EXPECT_EQ(countsAsEngineDialFailure(GetParam().err), GetParam().counts) << GetParam().err;
}

// The rows that must not count are no error at all, a cancellation by the caller, and the three
// refusals PolicyDenied, AuthorizationExpired and AccessRevoked. CancellationWrapped proves that
// the check looks through a wrapping error, so added context such as "draxo2: open" does not turn
// a cancelled dial into a failure. A passed deadline counts although cancellation does not, and so
// do LimitExceeded and Draining.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineDialFailures,
    ::testing::Values(
        failureCase{"NoError", runtime::Error{}, false},
        failureCase{"CallerCancelled", runtime::Error::make(runtime::ErrorKind::cancelled, "context canceled"), false},
        failureCase{"CancellationWrapped",
                    runtime::Error::wrapping(runtime::Error::make(runtime::ErrorKind::cancelled, "context canceled"),
                                             "draxo2: open"),
                    false},
        failureCase{"PolicyDenied", draxo::PolicyDenied.err(), false},
        failureCase{"AuthorizationExpired", draxo::AuthorizationExpired.err(), false},
        failureCase{"AccessRevoked", draxo::AccessRevoked.err(), false},
        failureCase{"DeadlinePassed", runtime::Error::make(runtime::ErrorKind::deadlineExceeded, "deadline"), true},
        failureCase{"IOTimeout", runtime::deadlineError(), true},
        failureCase{"Closed", runtime::closedError(), true},
        failureCase{"LimitExceeded", draxo::LimitExceeded.err(), true},
        failureCase{"ConnectTimeout", draxo::ConnectTimeout.err(), true},
        failureCase{"Draining", draxo::Draining.err(), true},
        failureCase{"NoFeature", draxo::FeatureUnsupported.err(), true},
        failureCase{"SessionLost", draxo2::ErrSessionLost(), true},
        failureCase{"NoCarrier", ErrNoCarrier(), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Draxo2FlowEndpoint, TheTunnelsResolverIsTheNodesDNSService) {
  auto dns = draxo2FlowEndpoint("10.203.0.1:53");
  ASSERT_TRUE(dns) << dns.error();
  EXPECT_TRUE(dns->DNSService);
  EXPECT_EQ(dns->Host, "");
  EXPECT_EQ(dns->Port, 53);
  EXPECT_EQ(dns->String(), "dns-service:53");

  // Any other port of that address is an ordinary destination.
  auto other = draxo2FlowEndpoint("10.203.0.1:853");
  ASSERT_TRUE(other) << other.error();
  EXPECT_FALSE(other->DNSService);
  EXPECT_EQ(other->Host, "10.203.0.1");
  EXPECT_EQ(other->Port, 853);

  // The brackets belong to the text form only; Host holds the bare IPv6 address.
  auto v6 = draxo2FlowEndpoint("[2001:db8::1]:443");
  ASSERT_TRUE(v6) << v6.error();
  EXPECT_EQ(v6->Host, "2001:db8::1");
  EXPECT_EQ(v6->Port, 443);

  // A parse failure comes back as the parser gives it.
  auto bad = draxo2FlowEndpoint("198.51.100.1:0");
  // Port 0 is refused. The expected text is taken from the parser itself, so rewording its message
  // does not break this test, but wrapping the error would.
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), draxo::ParseEndpoint("198.51.100.1:0").error().message());
  EXPECT_FALSE(draxo2FlowEndpoint("no-port-here"));
}

// ICMP echo has no ports, yet the endpoint carries port 1; ICMPEcho is what marks it as an echo
// flow. The domain is copied through, and an empty one stays empty.
TEST(Draxo2FlowEndpoint, EchoFlowsGoToPortOneWithTheirDomain) {
  const draxo::Endpoint plain = draxo2EchoEndpoint("192.0.2.7", "");
  EXPECT_TRUE(plain.ICMPEcho);
  EXPECT_EQ(plain.Host, "192.0.2.7");
  EXPECT_EQ(plain.Port, 1);
  EXPECT_EQ(plain.RoutingDomain, "");
  EXPECT_EQ(draxo2EchoEndpoint("192.0.2.7", "example.com").RoutingDomain, "example.com");
}

TEST(Draxo2Redial, WaitsDoubleFromHalfASecondToEightSeconds) {
  // Seven waits are enough to see both halves of the rule: 500 ms doubles four times to reach 8 s,
  // and the last two entries show that the next step stays at 8 s instead of going to 16 s.
  std::vector<time::Duration> waits{draxo2RedialFirst};
  while (waits.size() < 7) waits.push_back(nextRedialWait(waits.back()));
  const std::vector<time::Duration> expected{500ms, 1s, 2s, 4s, 8s, 8s, 8s};
  EXPECT_EQ(waits, expected);
}

// With nullopt, Routing itself stays unset, which is a different profile from one whose Routing
// holds revision 0.
draxo::Profile profileWithRevision(std::optional<std::int64_t> revision) {
  draxo::Profile profile;
  if (revision) {
    profile.Routing.emplace();
    profile.Routing->Revision = *revision;
  }
  return profile;
}

// Only the revision comes from the profile: 42 is carried over, and a profile without Routing
// yields 0. The features are compared as a vector, so their order matters as well as their
// presence.
TEST(Draxo2Limits, AreTheStandardOfferWithThePlansRevision) {
  const draxo2::Limits limits = draxo2StandardLimits(profileWithRevision(42));
  const std::vector<std::string> features{"m4", "dgram-dup", "resume", "credit"};
  EXPECT_EQ(limits.Features, features);
  EXPECT_EQ(limits.MaxChunk, 16384);
  EXPECT_EQ(limits.MaxDatagram, 65507);
  EXPECT_EQ(limits.StreamWindow, 4194304);
  EXPECT_EQ(limits.ConnectionWindow, 8388608);
  EXPECT_EQ(limits.MaxFlows, 8192);
  EXPECT_EQ(limits.UDPIdle, 60s);
  EXPECT_EQ(limits.IdleProbe, 15s);
  EXPECT_EQ(limits.RoutingRevision, 42u);
  EXPECT_EQ(draxo2StandardLimits(profileWithRevision(std::nullopt)).RoutingRevision, 0u);
}

// The order of the members matters: rt is built on clock and the plans receive pointers to clock
// and cache. Members are destroyed in reverse order, so rt goes first while its clock still
// exists.
class Draxo2PoolConfigTest : public ::testing::Test {
 protected:
  // The plan's SSH address is IPv4, and the test below expects it unchanged as the V4 entry of the
  // config's Families.
  std::shared_ptr<carrierPlan> plan(bool standby) {
    draxo::SSHConfig base;
    base.Address = "198.51.100.4:22";
    auto made = newCarrierPlan({}, base, pathFacts{false, true, "v6:"}, planHealthDeps{&clock, &cache});
    made->setStandby(standby);
    return made;
  }

  time::VirtualClock clock;
  familyCacheMap cache;
  runtime::Runtime rt{clock};
};

// Two configs that differ in just two inputs show where each goes: the plan's standby flag sets
// Standby, and the last argument sets ReceiveBDP. Revision 9 has to arrive twice, in Limits and in
// the session's own settings.
TEST_F(Draxo2PoolConfigTest, FillsWhatThePoolChoosesAndLeavesTheRestToTheClient) {
  const draxo::Profile profile = profileWithRevision(9);
  const draxo2::ClientConfig cfg = draxo2PoolConfig(rt, *plan(true), profile, draxo2StandardLimits(profile), true);
  EXPECT_EQ(cfg.Carriers, 8);
  EXPECT_EQ(cfg.Limits, draxo2StandardLimits(profile));
  EXPECT_TRUE(cfg.Session.ReceiveBDP);
  EXPECT_EQ(cfg.Session.Session.RoutingRevision, 9);
  EXPECT_TRUE(cfg.Session.Duplicate);
  EXPECT_EQ(cfg.Session.ProbeInterval, 200ms);
  EXPECT_TRUE(static_cast<bool>(cfg.Session.Logf));
  EXPECT_EQ(cfg.StallReplace, 4s);
  EXPECT_EQ(cfg.CarrierRefresh, 180s);
  ASSERT_TRUE(cfg.Families);
  EXPECT_EQ(cfg.Families->V4, "198.51.100.4:22");
  EXPECT_TRUE(cfg.Standby);
  // The client's own defaults.
  EXPECT_EQ(cfg.AllDownGrace, time::Duration::zero());
  EXPECT_EQ(cfg.Stagger, time::Duration::zero());
  EXPECT_FALSE(static_cast<bool>(cfg.Dial));

  const draxo2::ClientConfig raced = draxo2PoolConfig(rt, *plan(false), profile, draxo2StandardLimits(profile), false);
  EXPECT_FALSE(raced.Session.ReceiveBDP);
  EXPECT_FALSE(raced.Standby);
}

// The shift gives 8589934592, beyond the 32-bit maximum of 4294967295. draxo2PoolConfig itself
// still returns a config for it; the refusal comes from withDefaults. The cast to 64 bits has to
// come before the shift, since shifting a 32-bit int by 33 is undefined.
TEST_F(Draxo2PoolConfigTest, ARevisionBeyondThirtyTwoBitsIsRefusedByTheClient) {
  const draxo::Profile profile = profileWithRevision(std::int64_t{1} << 33);
  const draxo2::ClientConfig cfg = draxo2PoolConfig(rt, *plan(false), profile, draxo2StandardLimits(profile), false);
  EXPECT_FALSE(draxo2::withDefaults(rt, cfg));
}

// The pool is constructed directly and start is never called, so it has no session at any point.
// The 8 in its status is the carrier count from the config.
TEST_F(Draxo2PoolConfigTest, APoolWithoutASessionAnswersAsEmpty) {
  const draxo::Profile profile = profileWithRevision(std::nullopt);
  auto pool = std::make_shared<draxo2Pool>(rt, runtime::CancelToken::background().withCancel(),
                                           draxo2PoolConfig(rt, *plan(false), profile, draxo2StandardLimits(profile),
                                                            false));
  EXPECT_EQ(pool->Status(), "DRAXO/2 0/8");
  EXPECT_EQ(pool->Count(), 0u);
  EXPECT_FALSE(pool->Stats());
  const draxo2::queueDelay delay = pool->accessQueueDelay();
  EXPECT_EQ(delay.qdelay, time::Duration::zero());
  EXPECT_FALSE(delay.ok);
  EXPECT_TRUE(pool->CanReconnect());

  // Just 1 ms of virtual time passes, so the dial has to fail promptly; one that waited for a
  // session to appear would not be ready here.
  auto dialed = runtime::testing::start(rt, pool->dial(runtime::CancelToken::background(), "tcp", "192.0.2.1:443"));
  clock.advance(1ms);
  ASSERT_TRUE(dialed.ready());
  // ready() says that the coroutine has finished, not that the dial succeeded; the Result inside
  // has to be checked separately.
  ASSERT_FALSE(*dialed.value());
  EXPECT_EQ(dialed.value()->error().message(), "DRAXO no carrier available");
  // The table above counts a no-carrier error as an engine failure, yet a dial made without a
  // session leaves the streak at 0.
  EXPECT_EQ(pool->dialFailStreak(), 0u);

  pool->Close();
  EXPECT_TRUE(pool->Done().isDone());
  EXPECT_TRUE(runtime::is(pool->Err(), runtime::ErrorKind::closed));
  // Closing ends the pool with a closed error, which does not rule out a later reconnect.
  EXPECT_TRUE(pool->CanReconnect());
}

}  // namespace
}  // namespace korvel::core::pools
