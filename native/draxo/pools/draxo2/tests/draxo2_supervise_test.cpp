// The protocol 2 pool's supervisor on virtual time, over the protocol 2 client's scripted
// node: what it does when the session ends (redial with back-off, give up after 25 s, end
// for good on a terminal or unsupported end), and how it hands the new session the
// pool's state.

#include "native/draxo/pools/draxo2/draxo2_pool.h"

#include "lib/runtime/conn_errors.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/client/tests/client_fixture.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/pools/pool_errors.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using draxo2::testing::dialPlan;

runtime::Error unreachable() { return runtime::Error::make(runtime::ErrorKind::unreachable, "network is unreachable"); }

class FakeSaver final : public ParkingSaver {
 public:
  bool parked() const override { return true; }
  void lifted() override { ++lifts; }
  void unpark(std::string_view) override {}
  std::size_t wakeFlows() const override { return 24; }
  int lifts = 0;
};

class Draxo2SuperviseTest : public draxo2::testing::ClientFixture {
 protected:
  // Seconds after the loss of each redial.
  std::vector<time::Duration> redialTimes() const {
    std::vector<time::Duration> out;
    for (std::size_t i = 1; i < node->dials.size(); ++i) out.push_back(node->dials[i].at - lostAt);
    return out;
  }

  void TearDown() override {
    if (pool) pool->Close();
    idle();
    pool.reset();
    ClientFixture::TearDown();
  }

  draxo2PoolRef pool;
  time::MonoTime lostAt{};
};

TEST_F(Draxo2SuperviseTest, RedialsWithBackOffAndGivesUpAfterTwentyFiveSeconds) {
  plan = [](int, int n) { return n == 0 ? dialPlan{} : dialPlan{.err = unreachable()}; };
  draxo2::ClientConfig cfg = config(1);
  pool = draxo2Pool::make(rt, caller.token.withCancel(), cfg);
  draxo2::clientRef c = dialed(cfg);
  ASSERT_TRUE(c);
  pool->start(c);
  idle();

  lostAt = rt.now();
  c->session()->fail(draxo2::ErrSessionLost());
  idle();
  EXPECT_EQ(pool->sessionsRebuilt(), 1);
  EXPECT_FALSE(pool->Done().isDone());
  advance(40s);

  const std::vector<time::Duration> expected{0s, 500ms, 1500ms, 3500ms, 7500ms, 15500ms, 23500ms, 31500ms};
  EXPECT_EQ(redialTimes(), expected);
  ASSERT_TRUE(pool->Done().isDone());
  // The last redial's error ends the pool; a later start may still reconnect.
  EXPECT_TRUE(runtime::is(pool->Err(), runtime::ErrorKind::unreachable)) << pool->Err();
  EXPECT_TRUE(pool->CanReconnect());
  EXPECT_EQ(pool->sessionsRebuilt(), 1);
}

TEST_F(Draxo2SuperviseTest, ANewSessionReplacesTheLostOneAndKeepsThePark) {
  plan = [](int, int n) { return n == 1 || n == 2 ? dialPlan{.err = unreachable()} : dialPlan{}; };
  draxo2::ClientConfig cfg = config(1);
  pool = draxo2Pool::make(rt, caller.token.withCancel(), cfg);
  draxo2::clientRef c = dialed(cfg);
  ASSERT_TRUE(c);
  pool->start(c);
  idle();
  pool->SetParked(true);
  EXPECT_TRUE(pool->Stats()->Parked);

  c->session()->fail(draxo2::ErrSessionLost());
  idle();
  advance(1s);
  EXPECT_FALSE(pool->Done().isDone());
  ASSERT_EQ(node->dials.size(), 3u);  // the founding dial and two failed redials
  advance(1s);
  ASSERT_EQ(node->dials.size(), 4u);
  idle();
  ASSERT_TRUE(pool->Stats());
  EXPECT_FALSE(pool->Done().isDone()) << pool->Err();
  EXPECT_EQ(pool->Count(), 1u);
  EXPECT_TRUE(pool->Stats()->Parked);
  EXPECT_NE(pool->Status().find(" sessions_rebuilt=1"), std::string::npos) << pool->Status();
  // A failed redial's error stays as the last error while the pool runs on.
  EXPECT_TRUE(runtime::is(pool->Err(), runtime::ErrorKind::unreachable)) << pool->Err();

  // The new session's end is redialled in turn.
  c.reset();
  pool->Close();
  idle();
  EXPECT_TRUE(pool->Done().isDone());
  EXPECT_TRUE(runtime::is(pool->Err(), runtime::ErrorKind::closed)) << pool->Err();
}

struct endCase {
  const char* name;
  runtime::Error why;
  bool reconnect;
};

class Draxo2SessionEnds : public Draxo2SuperviseTest, public ::testing::WithParamInterface<endCase> {};

TEST_P(Draxo2SessionEnds, EndThePoolWithoutARedial) {
  plan = [](int, int) { return dialPlan{}; };
  draxo2::ClientConfig cfg = config(1);
  pool = draxo2Pool::make(rt, caller.token.withCancel(), cfg);
  draxo2::clientRef c = dialed(cfg);
  ASSERT_TRUE(c);
  pool->start(c);
  idle();
  c->session()->fail(GetParam().why);
  idle();
  ASSERT_TRUE(pool->Done().isDone());
  EXPECT_EQ(node->dials.size(), 1u);
  EXPECT_EQ(pool->sessionsRebuilt(), 0);
  EXPECT_EQ(pool->CanReconnect(), GetParam().reconnect);
  EXPECT_EQ(pool->Err().message(), GetParam().why.message());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Draxo2SessionEnds,
    ::testing::Values(endCase{"Unsupported", draxo2::ErrUnsupported(), true},
                      endCase{"PolicyDenied", draxo::PolicyDenied.err(), false},
                      endCase{"AccessRevoked", draxo::AccessRevoked.err(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Draxo2SuperviseTest, ARedialRefusedForGoodEndsThePool) {
  plan = [](int, int n) { return n == 0 ? dialPlan{} : dialPlan{.err = draxo::AuthorizationExpired.err()}; };
  draxo2::ClientConfig cfg = config(1);
  pool = draxo2Pool::make(rt, caller.token.withCancel(), cfg);
  draxo2::clientRef c = dialed(cfg);
  ASSERT_TRUE(c);
  pool->start(c);
  idle();
  c->session()->fail(draxo2::ErrSessionLost());
  idle();
  ASSERT_TRUE(pool->Done().isDone());
  EXPECT_EQ(node->dials.size(), 2u);
  EXPECT_FALSE(pool->CanReconnect());
  EXPECT_TRUE(isTerminal(pool->Err())) << pool->Err();
}

TEST_F(Draxo2SuperviseTest, TheEndOfItsContextEndsThePoolAsClosed) {
  plan = [](int, int n) { return n == 0 ? dialPlan{} : dialPlan{.err = unreachable()}; };
  draxo2::ClientConfig cfg = config(1);
  runtime::WithCancel tunnel = caller.token.withCancel();
  pool = draxo2Pool::make(rt, tunnel.token.withCancel(), cfg);
  draxo2::clientRef c = dialed(cfg);
  ASSERT_TRUE(c);
  pool->start(c);
  idle();
  // Lost, and cancelled while waiting out a back-off.
  c->session()->fail(draxo2::ErrSessionLost());
  idle();
  advance(700ms);
  tunnel.cancel();
  idle();
  ASSERT_TRUE(pool->Done().isDone());
  EXPECT_TRUE(runtime::is(pool->Err(), runtime::ErrorKind::closed)) << pool->Err();
  EXPECT_TRUE(pool->CanReconnect());
  const std::size_t dials = node->dials.size();
  advance(30s);
  EXPECT_EQ(node->dials.size(), dials);
}

TEST_F(Draxo2SuperviseTest, StatusNamesTheFamiliesDownAndWhyCarriersAreMissing) {
  // Slot 0's carrier comes up; slot 1's dials keep failing (named after no family, so
  // that the family dialer takes nothing from them).
  plan = [](int slot, int) { return slot == 0 ? dialPlan{} : dialPlan{.err = unreachable(), .name = "ssh"}; };
  draxo2::ClientConfig cfg = config(2);
  cfg.Families = std::make_shared<draxo2::FamilyDialer>();
  cfg.Families->Now = [this] { return rt.now(); };
  cfg.Families->V4 = "198.51.100.4:22";
  cfg.Families->V6 = "[2001:db8::4]:22";
  pool = draxo2Pool::make(rt, caller.token.withCancel(), cfg);
  draxo2::clientRef c = dialed(pool->config());
  ASSERT_TRUE(c);
  pool->start(c);
  advance(1s);

  const std::string missing = " (last carrier error: " + ports::carrierCategory(unreachable()) + ")";
  std::string status = pool->Status();
  EXPECT_TRUE(status.starts_with("DRAXO/2 1/2")) << status;
  EXPECT_TRUE(status.ends_with(missing)) << status;
  EXPECT_EQ(status.find("sessions_rebuilt"), std::string::npos) << status;
  EXPECT_EQ(status.find("family_down"), std::string::npos) << status;

  cfg.Families->MarkOut("v6", 60s);
  status = pool->Status();
  EXPECT_NE(status.find(" family_down=v6" + missing), std::string::npos) << status;

  // Every carrier up: no carrier error, however old the last one.
  plan = [](int, int) { return dialPlan{}; };
  advance(20s);
  status = pool->Status();
  EXPECT_TRUE(status.starts_with("DRAXO/2 2/2")) << status;
  EXPECT_EQ(status.find("last carrier error"), std::string::npos) << status;
}

TEST_F(Draxo2SuperviseTest, AParkTheClientLiftsReachesTheSaver) {
  plan = [](int, int) { return dialPlan{}; };
  pool = draxo2Pool::make(rt, caller.token.withCancel(), config(1));
  auto saver = std::make_shared<FakeSaver>();
  pool->attachSaver(saver);
  // What every session of the pool is dialled with tells the pool, which tells the saver.
  ASSERT_TRUE(static_cast<bool>(pool->config().OnParkLifted));
  pool->config().OnParkLifted();
  EXPECT_EQ(saver->lifts, 1);
  // Kept weakly: a saver that is gone is told nothing.
  saver.reset();
  pool->config().OnParkLifted();
}

}  // namespace
}  // namespace korvel::core::pools
