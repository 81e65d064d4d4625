// The re-homing flow against a scripted pool and scripted legs on virtual time: the
// cool-down between moves, moves skipped without a target or a token, a move that ends
// after the flow closed, a failed redial, deadlines carried to the new leg, short reads and
// the end of the flow when its current leg fails.

#include "native/draxo/sshcarrier/p1pool/rehoming_conn.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "native/draxo/sshcarrier/p1pool/tests/scripted_carriers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvel::core::pools {
namespace {

using namespace std::chrono_literals;
using runtime::Error;
using Datagram = std::vector<std::byte>;

Datagram bytes(std::string_view text) {
  return Datagram(reinterpret_cast<const std::byte*>(text.data()),
                  reinterpret_cast<const std::byte*>(text.data()) + text.size());
}
std::string text(const Datagram& d) { return std::string(reinterpret_cast<const char*>(d.data()), d.size()); }

// A leg whose far end the test plays: datagrams it delivers, what the flow wrote.
class scriptedLeg final : public runtime::DatagramConn {
 public:
  // The result is dropped, so a test must stay within the 64 datagrams that the channel holds.
  void deliver(std::string_view what) { (void)_in.trySend(bytes(what)); }
  // The leg's read fails with `err` once what was delivered is read.
  void fail(Error err) {
    // The error is stored before the channel closes, because the close wakes a waiting read and
    // that read returns whatever is stored.
    _failure = std::move(err);
    _in.close();
  }

  asio::awaitable<runtime::Result<Datagram>> readDatagram() override { return next(this); }
  // Datagrams reach the flow through readDatagram alone; this one exists to satisfy the interface
  // and reports zero bytes.
  asio::awaitable<runtime::IoResult> read(std::span<std::byte>) override { co_return runtime::IoResult{}; }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    written.emplace_back(reinterpret_cast<const char*>(data.data()), data.size());
    co_return runtime::IoResult{data.size(), {}};
  }
  Error close() override {
    closed = true;
    // A failure set by the test wins over the plain closed error.
    if (!_failure) _failure = runtime::closedError();
    _in.close();
    return {};
  }
  runtime::ConnAddress localAddress() const override { return {}; }
  runtime::ConnAddress remoteAddress() const override { return {}; }
  // Ignored on purpose of the script: a read deadline that takes effect in these tests is
  // therefore kept by the flow itself and not by its leg.
  Error setReadDeadline(time::MonoTime) override { return {}; }
  Error setWriteDeadline(time::MonoTime at) override {
    writeDeadline = at;
    return {};
  }

  std::vector<std::string> written;
  time::MonoTime writeDeadline{};
  bool closed = false;

 private:
  // A closed channel still hands out what was queued, and only then yields no value; that is how a
  // failure comes after the delivered datagrams. The leg is held by plain pointer and must outlive
  // the read.
  static asio::awaitable<runtime::Result<Datagram>> next(scriptedLeg* self) {
    runtime::Select select;
    auto& got = select.recv(self->_in);
    co_await select.wait();
    if (got.value) co_return std::move(*got.value);
    co_return self->_failure;
  }
  runtime::Chan<Datagram> _in{64};
  Error _failure;
};

// The pool as the flow sees it: a fixed target, a token count, redials the test answers.
class scriptedHost final : public rehomeHost {
 public:
  explicit scriptedHost(runtime::Runtime& rt) : _rt(rt) {}
  runtime::Runtime& runtime() override { return _rt; }
  runtime::CancelToken context() const override { return ctx.token; }
  // The first healthy session in list order that is not the one to avoid; null tells the flow
  // there is nowhere to go.
  draxo::SessionPtr pickHealthyExcept(const draxo::SessionPtr& avoid) override {
    for (const auto& s : healthy) {
      if (s != avoid) return s;
    }
    return nullptr;
  }
  bool takeRehomeToken() override {
    // Each token taken has to come back through giveRehomeToken however the move ends; the tests
    // check this by comparing the count with rehomeParallel.
    if (tokens == 0) return false;
    --tokens;
    return true;
  }
  void giveRehomeToken() override { ++tokens; }
  void noteRehomed() override { ++rehomed; }
  // Counted rather than flagged, so that a second unregistration would be noticed.
  void unregisterFlow(const void*) override { ++unregistered; }

  runtime::Runtime& _rt;
  runtime::WithCancel ctx = runtime::CancelToken::background().withCancel();
  std::vector<draxo::SessionPtr> healthy;
  int tokens = rehomeParallel;
  int rehomed = 0;
  int unregistered = 0;
};

class RehomingConnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two real carrier sessions over scripted nodes: the flow tells carriers apart by them.
    script->rt = &rt;
    // dialScripted reads the time from script->rt, which is why that is set first.
    for (int slot = 0; slot < 2; ++slot) {
      auto dialling = runtime::testing::start(rt, testing::dialScripted(script, host->ctx.token, slot));
      clock.advance(1ms);
      ASSERT_TRUE(dialling.ready() && *dialling.value());
      sessions.push_back(dialling.value()->value().front());
    }
    oldSession = sessions[0];
    newSession = sessions[1];
    // The flow's own carrier comes first in the list, so a move works only if the flow asks for it
    // to be left out.
    host->healthy = {oldSession, newSession};
    RehomeDial dial = [this](runtime::CancelToken token, draxo::SessionPtr session) {
      // The coroutine is a static function that takes all it needs as arguments, which live in its
      // frame. A coroutine written as a capturing lambda would depend on the lambda object
      // outliving it.
      return redial(this, std::move(token), std::move(session));
    };
    flow = rehomingConn::make(host, oldSession, first, std::move(dial));
  }
  void TearDown() override {
    // The flow is missing if an assertion in SetUp failed before it was made.
    if (flow) (void)flow->close();
    for (auto& session : sessions) (void)session->Close();
    host->ctx.cancel();
    // Lets the remaining coroutines finish while the fixture they point into still exists.
    clock.runUntilIdle();
  }
  // Answers after `dialDelay` with the next prepared leg, or `dialError`.
  static asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> redial(RehomingConnTest* self,
                                                                                 runtime::CancelToken token,
                                                                                 draxo::SessionPtr session) {
    // Recorded before the pause, so a redial that hangs or is cancelled counts as tried.
    self->dialled.push_back(session);
    auto pause = runtime::sleepFor(self->rt, self->dialDelay, token);
    // The pause ends early when the token is cancelled, which is how the flow can cut a redial
    // that hangs.
    if (Error cancelled = co_await std::move(pause)) co_return cancelled;
    if (self->dialError) co_return self->dialError;
    co_return std::shared_ptr<runtime::Conn>(self->next);
  }
  // Starts a read and gives it `within` of virtual time. A read still waiting then is reported as
  // an error of kind other, which keeps it apart from deadline and closed errors.
  runtime::Result<Datagram> readNow(time::Duration within = 1ms) {
    auto reading = runtime::testing::start(rt, flow->readDatagram());
    clock.advance(within);
    if (!reading.ready()) return Error::make(runtime::ErrorKind::other, "no answer");
    return *reading.value();
  }
  void writeNow(std::string_view what) {
    // The write takes a view of the bytes, so they are kept in the fixture, where they outlive the
    // coroutine.
    payload = bytes(what);
    auto writing = runtime::testing::start(rt, flow->write(payload));
    clock.advance(1ms);
    ASSERT_TRUE(writing.ready());
  }

  // The order of these members matters: the runtime is built on the clock and the host on the
  // runtime, and they are destroyed the other way round.
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<scriptedHost> host = std::make_shared<scriptedHost>(rt);
  std::shared_ptr<testing::CarrierScript> script = std::make_shared<testing::CarrierScript>();
  std::vector<draxo::SessionPtr> sessions;
  draxo::SessionPtr oldSession;
  draxo::SessionPtr newSession;
  std::shared_ptr<scriptedLeg> first = std::make_shared<scriptedLeg>();
  std::shared_ptr<scriptedLeg> next = std::make_shared<scriptedLeg>();
  std::vector<draxo::SessionPtr> dialled;
  // The tests step 20 ms after asking for a move, which covers this delay.
  time::Duration dialDelay = 10ms;
  Error dialError;
  std::shared_ptr<rehomingConn> flow;
  Datagram payload;
};

TEST_F(RehomingConnTest, AMoveSwitchesWritesAndRetiresTheOldLegAfterItsDrain) {
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_EQ(dialled, std::vector<draxo::SessionPtr>{newSession});
  EXPECT_EQ(flow->state()->currentMux(), newSession);
  EXPECT_EQ(host->rehomed, 1);
  // The token is held for the redial only and not through the drain of the old leg.
  EXPECT_EQ(host->tokens, rehomeParallel);
  writeNow("to-new");
  EXPECT_TRUE(first->written.empty());
  EXPECT_EQ(next->written, std::vector<std::string>{"to-new"});

  // The old leg keeps delivering until it is retired.
  first->deliver("old");
  next->deliver("new");
  // Both legs feed one flow during the drain, so datagrams still on their way over the old carrier
  // are not lost.
  EXPECT_EQ(text(*readNow()), "old");
  EXPECT_EQ(text(*readNow()), "new");
  // The switch came 10 ms after the request and 13 ms have passed since. The old leg is thus still
  // open 1 s before the full drain, and past its time after the next step.
  clock.advance(rehomeDrain - 1s);
  EXPECT_FALSE(first->closed);
  clock.advance(1s);
  EXPECT_TRUE(first->closed);
  // Its end is not the flow's.
  next->deliver("later");
  EXPECT_EQ(text(*readNow()), "later");
}

TEST_F(RehomingConnTest, ASecondStallWithinTheCoolDownMovesNothing) {
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  // A healthy target and a free token are at hand, so only the cool-down can hold the flow back.
  host->healthy = {newSession, oldSession};
  flow->state()->rehome(rt.now());
  // The third request comes 1 s less 10 ms before a cool-down counted from the switch would end.
  clock.advance(rehomeCooldown - 1s);
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_EQ(dialled.size(), 1u);
  EXPECT_EQ(flow->state()->moves(), 1);
}

struct skipCase {
  const char* name;
  bool target;
  int tokens;
};

class RehomingSkipTest : public RehomingConnTest, public ::testing::WithParamInterface<skipCase> {};

TEST_P(RehomingSkipTest, WithoutATargetOrATokenTheFlowStays) {
  // The only healthy carrier left is the one the flow is already on.
  if (!GetParam().target) host->healthy = {oldSession};
  host->tokens = GetParam().tokens;
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_TRUE(dialled.empty());
  EXPECT_EQ(flow->state()->currentMux(), oldSession);
  // Skipped, not queued: no cool-down runs, the next pass may move it.
  host->healthy = {oldSession, newSession};
  // One token is enough for one move, and it covers the case that started with none.
  host->tokens = 1;
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_EQ(flow->state()->currentMux(), newSession);
}

INSTANTIATE_TEST_SUITE_P(Skips, RehomingSkipTest,
                         ::testing::Values(skipCase{"no_healthy_carrier", false, rehomeParallel},
                                           skipCase{"every_move_token_out", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RehomingConnTest, AFailedRedialLeavesTheFlowAndStartsTheCoolDown) {
  dialError = Error::make(runtime::ErrorKind::unreachable, "no route");
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_EQ(flow->state()->currentMux(), oldSession);
  // A failed move gives its token back, or failures would use up the moves of the other flows.
  EXPECT_EQ(host->tokens, rehomeParallel);
  // The next redial would succeed, so that no dial follows shows the cool-down at work after a
  // failure too.
  dialError = {};
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_EQ(dialled.size(), 1u);
  clock.advance(rehomeCooldown);
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_EQ(flow->state()->currentMux(), newSession);
}

TEST_F(RehomingConnTest, ARedialThatHangsIsCutAfterItsLimit) {
  // Far beyond the limit, so the redial can end only by being cancelled.
  dialDelay = 1h;
  flow->state()->rehome(rt.now());
  clock.advance(rehomeDialTimeout + 10ms);
  // Without the limit a hanging redial would hold its token for the whole hour.
  EXPECT_EQ(host->tokens, rehomeParallel);
  EXPECT_EQ(flow->state()->currentMux(), oldSession);
}

TEST_F(RehomingConnTest, CloseDuringAMoveClosesTheNewLegWhenItArrives) {
  flow->state()->rehome(rt.now());
  // The move is now inside the 10 ms pause of its redial.
  clock.advance(1ms);
  EXPECT_FALSE(flow->close());
  EXPECT_TRUE(first->closed);
  EXPECT_EQ(host->unregistered, 1);
  // The redial answers only now, after the close. The flow no longer takes the leg, so it must
  // close it, or the leg would stay open with no owner.
  clock.advance(20ms);
  EXPECT_TRUE(next->closed);
  EXPECT_EQ(host->rehomed, 0);
  // A repeated close reports no error and does not unregister the flow again.
  EXPECT_FALSE(flow->close());  // once
  EXPECT_EQ(host->unregistered, 1);
  EXPECT_TRUE(runtime::is(readNow().error(), runtime::ErrorKind::closed));
}

TEST_F(RehomingConnTest, AWriteDeadlineSetBeforeAMoveAppliesToTheNewLeg) {
  const time::MonoTime at = rt.now() + 1h;
  EXPECT_FALSE(flow->setWriteDeadline(at));
  // The deadline goes straight to the current leg and is also remembered for later ones, as the
  // check after the move shows.
  EXPECT_EQ(first->writeDeadline, at);
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_EQ(next->writeDeadline, at);
}

TEST_F(RehomingConnTest, APastReadDeadlineFailsAReadOnlyWhenNothingWaits) {
  first->deliver("waiting");
  // Gives the flow time to take the datagram over from the leg, so that it is waiting when the
  // deadline is set.
  clock.advance(1ms);
  EXPECT_FALSE(flow->setReadDeadline(rt.now() - 1ms));
  EXPECT_EQ(text(*readNow()), "waiting");
  const runtime::Result<Datagram> late = readNow();
  ASSERT_FALSE(late);
  EXPECT_TRUE(runtime::is(late.error(), runtime::deadlineError()));
  // A deadline ahead ends a read that waits past it.
  EXPECT_FALSE(flow->setReadDeadline(rt.now() + 50ms));
  // After 20 ms of the 50 ms the read is still waiting, and readNow turns that into an error.
  EXPECT_FALSE(readNow(20ms));
  EXPECT_TRUE(runtime::is(readNow(100ms).error(), runtime::deadlineError()));
}

TEST_F(RehomingConnTest, AShortBufferTakesWhatFitsAndTheRestIsLost) {
  first->deliver("abcdef");
  first->deliver("gh");
  clock.advance(1ms);
  std::vector<std::byte> small(3);
  // The buffer holds three of the six bytes.
  auto reading = runtime::testing::start(rt, flow->read(small));
  clock.advance(1ms);
  ASSERT_TRUE(reading.ready());
  EXPECT_EQ(reading.value()->bytes, 3u);
  EXPECT_EQ(text(small), "abc");
  // The next read starts with the next datagram; the cut-off "def" is not carried over, so
  // datagram borders are kept.
  EXPECT_EQ(text(*readNow()), "gh");
}

TEST_F(RehomingConnTest, TheCurrentLegFailingEndsTheFlowAfterItsQueuedDatagrams) {
  first->deliver("last");
  first->fail(Error::make(runtime::ErrorKind::reset, "flow reset"));
  clock.advance(1ms);
  EXPECT_EQ(text(*readNow()), "last");
  // The leg's own error reaches the reader unchanged, but only once the queue is empty.
  const runtime::Result<Datagram> ended = readNow();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().message(), "flow reset");
  // A failed flow moves no more; writes still go to its last leg.
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  EXPECT_TRUE(dialled.empty());
  writeNow("still");
  EXPECT_EQ(first->written, std::vector<std::string>{"still"});
}

TEST_F(RehomingConnTest, ASupersededLegFailingIsIgnored) {
  flow->state()->rehome(rt.now());
  clock.advance(20ms);
  // The drain is still running here, so the old leg is open and being read when it fails.
  first->fail(Error::make(runtime::ErrorKind::reset, "old reset"));
  clock.advance(1ms);
  next->deliver("fine");
  EXPECT_EQ(text(*readNow()), "fine");
}

}  // namespace
}  // namespace korvel::core::pools
