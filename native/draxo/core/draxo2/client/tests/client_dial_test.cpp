#include "native/draxo/core/draxo2/client/client2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/client/tests/client_fixture.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {
namespace {

using namespace std::chrono_literals;
using testing::dialPlan;
using testing::nodeAnswer;

const runtime::Error kRefused = runtime::Error::make(runtime::ErrorKind::other, "test: connection refused");
const runtime::Error kUnreachable = runtime::Error::make(runtime::ErrorKind::other, "test: no route");

class ClientDialTest : public testing::ClientFixture {};

TEST_F(ClientDialTest, TheFirstCarrierFoundsTheSessionAndThePreDialledOneJoinsIt) {
  auto c = dialed(config(3));
  ASSERT_TRUE(c);
  // Every slot was dialled at once, slot 0 first.
  ASSERT_EQ(node->dials.size(), 3u);
  EXPECT_EQ(node->dials[0].slot, 0);
  for (const auto& d : node->dials) EXPECT_EQ(d.at, node->dials[0].at);

  const auto founding = carriersOf(0).at(0);
  EXPECT_FALSE(founding->join());
  EXPECT_EQ(founding->seq(), 0u);
  EXPECT_TRUE(founding->sawCtrl(ctrlType::cCapabilities));
  EXPECT_TRUE(founding->sawCtrl(ctrlType::cSession));
  for (int slot : {1, 2}) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(carriersOf(slot).size(), 1u);  // joined without a dial of its own
    const auto joined = carriersOf(slot).at(0);
    EXPECT_TRUE(joined->ready);
    EXPECT_TRUE(joined->join());
    EXPECT_EQ(joined->seq(), 1u);
    EXPECT_EQ(joined->sessionID(), founding->sessionID());
  }
  EXPECT_EQ(c->CarrierCount(), 3);
  EXPECT_EQ(c->Target(), 3);
  const draxo2::Stats st = c->Stats();
  EXPECT_EQ(st.Carriers.size(), 3u);
  EXPECT_FALSE(st.Parked);
  EXPECT_EQ(st.Parks, 0u);
  EXPECT_EQ(st.Session, founding->sessionID().substr(0, 8));
  EXPECT_TRUE(c->Summary().starts_with("DRAXO/2 3/3 ")) << c->Summary();
  EXPECT_FALSE(c->Done().isDone());

  // The caller's token bounded the dialling only.
  caller.cancel();
  idle();
  advance(10s);
  EXPECT_FALSE(c->Done().isDone());
  EXPECT_EQ(c->CarrierCount(), 3);
  EXPECT_EQ(node->dials.size(), 3u);
}

TEST_F(ClientDialTest, TheSecondAttemptStartsAfterTheHeadStartAndCanWin) {
  // The first attempt's dials hang; the second attempt's connect at once.
  plan = [](int, int n) {
    dialPlan p;
    if (n < 2) p.delay = 1h;
    return p;
  };
  auto out = dial(config(2));
  idle();
  EXPECT_EQ(node->dials.size(), 2u);
  advance(2900ms);
  EXPECT_EQ(node->dials.size(), 2u);
  EXPECT_FALSE(out.ready());
  advance(100ms);
  idle();
  ASSERT_TRUE(out.ready());
  ASSERT_TRUE(out.value()->ok()) << out.value()->error();
  client = **out.value();
  ASSERT_EQ(node->dials.size(), 4u);
  EXPECT_EQ(node->dials[2].slot, 1);  // the second attempt prefers slot 1
  // Its own session: both carriers of the second attempt, none of the first.
  ASSERT_EQ(node->carriers.size(), 2u);
  EXPECT_FALSE(node->carriers[0]->join());
  EXPECT_EQ(node->carriers[0]->slot, 1);
  EXPECT_TRUE(node->carriers[1]->join());
  EXPECT_EQ(node->carriers[1]->sessionID(), node->carriers[0]->sessionID());
  EXPECT_EQ(client->CarrierCount(), 2);
  // The first attempt's hanging dials ended with it: nothing connects later.
  advance(2h);
  EXPECT_EQ(node->carriers.size(), 2u);
}

TEST_F(ClientDialTest, AFailedFirstAttemptStartsTheSecondAtOnce) {
  plan = [](int, int n) {
    dialPlan p;
    p.err = n < 2 ? kRefused : kUnreachable;
    return p;
  };
  auto out = dial(config(2));
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_EQ(node->dials.size(), 4u);  // both attempts, without waiting for the head start
  EXPECT_EQ(node->dials[3].at, node->dials[0].at);
  // The race reports the first attempt's error.
  EXPECT_TRUE(runtime::is(out.value()->error(), kRefused)) << out.value()->error();
}

TEST_F(ClientDialTest, OneCarrierMeansOneAttempt) {
  plan = [](int, int) {
    dialPlan p;
    p.delay = 10s;
    return p;
  };
  auto out = dial(config(1));
  advance(9s);
  EXPECT_EQ(node->dials.size(), 1u);
  advance(1s);
  idle();
  ASSERT_TRUE(out.ready());
  ASSERT_TRUE(out.value()->ok()) << out.value()->error();
  client = **out.value();
  EXPECT_EQ(node->dials.size(), 1u);

  // A failure is not retried by a second attempt either.
  client->session()->fail(runtime::Error{});
  client.reset();
  idle();
  plan = [](int, int) {
    dialPlan p;
    p.err = kRefused;
    return p;
  };
  out = dial(config(1));
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_TRUE(runtime::is(out.value()->error(), kRefused));
  EXPECT_EQ(node->dials.size(), 2u);
}

TEST_F(ClientDialTest, RefusalsThatAreFinalEndTheRaceAtOnce) {
  struct Case {
    const char* name;
    dialPlan slot0;  // slot 1's dial hangs meanwhile
    std::function<bool(const runtime::Error&)> check;
    const char* text;
  };
  dialPlan unsupported;
  unsupported.err = ErrUnsupported();
  dialPlan denied;
  denied.err = draxo::PolicyDenied.err();
  dialPlan deniedByNode;
  deniedByNode.node.kind = nodeAnswer::sessionError;
  deniedByNode.node.code = draxo::PolicyDenied.value();
  const Case cases[] = {
      {"the node has no protocol 2", unsupported, [](const runtime::Error& e) { return runtime::is(e, ErrUnsupported()); },
       "draxo2: node does not offer DRAXO/2"},
      {"a terminal dial error", denied, [](const runtime::Error& e) { return terminal(e); }, nullptr},
      {"the handshake refused with code 4", deniedByNode,
       [](const runtime::Error& e) { return draxo::codeOf(e) == draxo::PolicyDenied && terminal(e); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    const dialPlan first = c.slot0;
    plan = [first](int slot, int) {
      if (slot == 0) return first;
      dialPlan p;
      p.delay = 1h;
      return p;
    };
    auto out = dial(config(2));
    idle();
    ASSERT_TRUE(out.ready());
    ASSERT_FALSE(out.value()->ok());
    EXPECT_TRUE(c.check(out.value()->error())) << out.value()->error();
    if (c.text) {
      EXPECT_EQ(out.value()->error().message(), c.text);
    }
    advance(5s);  // past the head start: no second attempt
    EXPECT_EQ(node->dials.size(), 2u);
  }
}

TEST_F(ClientDialTest, ALostSessionFromTheFirstHandshakeIsReported) {
  plan = [](int, int) {
    dialPlan p;
    p.node.kind = nodeAnswer::sessionError;
    p.node.code = 65;
    return p;
  };
  auto out = dial(config(1));
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_TRUE(runtime::is(out.value()->error(), ErrSessionLost())) << out.value()->error();
  EXPECT_EQ(out.value()->error().message(), "draxo2: session lost on the node");
}

TEST_F(ClientDialTest, ACarrierThatConnectedLateIsClosedWhenItsAttemptFails) {
  // Slot 0 founds, but the node closes it in the handshake; slot 1 connects afterwards
  // and must not be left open once the attempt is over.
  plan = [](int slot, int n) {
    dialPlan p;
    if (n >= 2) {
      p.err = kUnreachable;
    } else if (slot == 0) {
      p.node.kind = nodeAnswer::closeAtOnce;
    } else {
      p.delay = 1s;
      p.deaf = true;
      p.node.kind = nodeAnswer::silent;
    }
    return p;
  };
  auto out = dial(config(2));
  idle();
  advance(2s);
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_FALSE(out.value()->ok());
  EXPECT_TRUE(runtime::is(out.value()->error(), runtime::ErrorKind::closed) ||
              runtime::is(out.value()->error(), runtime::ErrorKind::endOfStream))
      << out.value()->error();
  // Slot 1's stream: it connected after the attempt was over and was closed, unused.
  std::shared_ptr<testing::nodeCarrier> late;
  for (const auto& nc : node->carriers) {
    if (nc->slot == 1) late = nc;
  }
  ASSERT_TRUE(late);
  // The clean-up closed the client's end, so the node's end reads the end of stream.
  std::array<std::byte, 1> b{};
  auto r = runtime::testing::start(rt, late->end->read(b));
  idle();
  ASSERT_TRUE(r.ready());
  EXPECT_FALSE(r.value()->error.ok());
}

TEST_F(ClientDialTest, AStartTheNodeNeverAuthorisesFailsAfterSixSeconds) {
  plan = [](int, int) {
    dialPlan p;
    p.node.authorize = false;
    return p;
  };
  auto out = dial(config(1));
  advance(5900ms);
  EXPECT_FALSE(out.ready());
  advance(100ms);
  idle();
  ASSERT_TRUE(out.ready());
  ASSERT_FALSE(out.value()->ok());
  EXPECT_TRUE(out.value()->error().isTimeout()) << out.value()->error();
  // The session announced itself and ended; its carrier is closed.
  const auto founding = carriersOf(0).at(0);
  EXPECT_TRUE(founding->sawCtrl(ctrlType::cCapabilities));
  EXPECT_TRUE(founding->ended);
  EXPECT_GE(founding->marks, 1);  // a start that timed out marks the founding stream
}

TEST_F(ClientDialTest, ACancelledDialAnswersTheTokensError) {
  plan = [](int, int) {
    dialPlan p;
    p.delay = 1h;
    return p;
  };
  auto out = dial(config(2));
  advance(1s);
  caller.cancel();
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_TRUE(runtime::is(out.value()->error(), runtime::ErrorKind::cancelled)) << out.value()->error();
}

TEST_F(ClientDialTest, ACarrierThatConnectsAfterTheFoundingOneJoinsWithoutANewDial) {
  plan = [](int slot, int) {
    dialPlan p;
    if (slot == 1) p.delay = 2s;
    return p;
  };
  auto c = dialed(config(2));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->CarrierCount(), 1);
  advance(2s);
  idle();
  EXPECT_EQ(c->CarrierCount(), 2);
  EXPECT_EQ(dialsOf(1), 1u);
  ASSERT_EQ(carriersOf(1).size(), 1u);
  EXPECT_TRUE(carriersOf(1).at(0)->join());
  EXPECT_EQ(carriersOf(1).at(0)->seq(), 1u);
}

TEST_F(ClientDialTest, ACancelledHandshakeDoesNotMarkTheStreamStalled) {
  plan = [](int, int) {
    dialPlan p;
    p.node.kind = nodeAnswer::silent;
    return p;
  };
  auto out = dial(config(1));
  advance(1s);
  caller.cancel();
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_TRUE(runtime::is(out.value()->error(), runtime::ErrorKind::cancelled)) << out.value()->error();
  EXPECT_EQ(carriersOf(0).at(0)->marks, 0);
}

TEST_F(ClientDialTest, ARevisionTheOfferCannotCarryIsRefusedBeforeAnyDial) {
  ClientConfig cfg = config(2);
  cfg.Limits = DefaultLimits();
  cfg.Limits.RoutingRevision = 7;
  cfg.Session.Session.RoutingRevision = (std::int64_t{1} << 32) + 7;
  auto out = dial(cfg);
  idle();
  ASSERT_TRUE(out.ready());
  EXPECT_FALSE(out.value()->ok());
  EXPECT_TRUE(node->dials.empty());

  cfg.Session.Session.RoutingRevision = 7;
  auto ok = dial(cfg);
  idle();
  ASSERT_TRUE(ok.ready());
  ASSERT_TRUE(ok.value()->ok()) << ok.value()->error();
  client = **ok.value();
  EXPECT_EQ(node->carriers.at(0)->hello.value("routing_revision", 0u), 7u);
}

}  // namespace
}  // namespace korvel::core::draxo2
