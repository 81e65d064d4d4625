/*
 * Runs the opening exchange between a new session and a scripted node, from the first Hello to a
 * ready session or an error. A test starts newSession on one end of an in-memory pipe, lets the
 * virtual clock run idle so the Hello arrives, has the node answer on the other end, runs idle
 * again and then reads the outcome. Table cases that need a session apiece build their own clock,
 * runtime and pipe, so nothing carries over between them. The small guard and carrier doubles
 * count calls, which shows how a session treats its collaborators when it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

// A guard that allows a fixed window and counts the sessions it was told to forget.
class FixedGuard final : public QueueGuard {
 public:
  explicit FixedGuard(std::uint64_t window) : _window(window) {}
  // The session, its full window and its busy flag are ignored, so a test fixes the answer
  // whatever the session asks for.
  std::uint64_t muxWindow(const Session&, std::uint64_t, bool) override { return _window; }
  bool Engaged() override { return false; }
  // Counts calls, not distinct sessions, so a session that was forgotten twice would show up as 2.
  void forget(const Session&) override { ++forgotten; }
  int forgotten = 0;

 private:
  std::uint64_t _window;
};

using EstablishTest = SessionFixture;

TEST_F(EstablishTest, OfferFeaturesFollowTheOptions) {
  struct Case {
    const char* name;
    bool resume;
    bool guard;
    std::vector<std::string> features;  // empty: the default offer's
    std::vector<std::string> expected;
  };
  // The expected lists build on the default offer instead of spelling it out. The vectors are
  // compared in order, so the extras must follow the defaults, with carrier-resume-v1 ahead of
  // initial-credit-64k.
  const std::vector<std::string> defaults = DefaultLimits().Features;
  auto plus = [&](std::vector<std::string> extra) {
    std::vector<std::string> out = defaults;
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  };
  // Every session starts the node at 64 KiB and grants its own window at once, with a
  // guard or without.
  const std::vector<Case> cases = {
      {"default", false, false, {}, plus({"initial-credit-64k"})},
      {"resume", true, false, {}, plus({"carrier-resume-v1", "initial-credit-64k"})},
      {"guard", false, true, {}, plus({"initial-credit-64k"})},
      {"both", true, true, {}, plus({"carrier-resume-v1", "initial-credit-64k"})},
      {"already listed", true, false, {"tcp", "initial-credit-64k", "carrier-resume-v1"},
       {"tcp", "initial-credit-64k", "carrier-resume-v1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time::VirtualClock localClock;
    runtime::Runtime localRt(localClock);
    auto ends = runtime::makePipe(localRt);
    ScriptedNode peer(localRt, ends.second);
    Options options;
    options.Resume = c.resume;
    if (c.guard) options.Guard = std::make_shared<FixedGuard>(65536);
    // An empty list leaves the limits as Options made them. The "already listed" case replaces the
    // features and cuts the required ones to tcp, which its shorter list still contains; its
    // expected list equals its input, so a feature added a second time would fail the comparison.
    if (!c.features.empty()) {
      options.Limits = DefaultLimits();
      options.Limits.Features = c.features;
      options.Limits.RequiredFeatures = {"tcp"};
    }
    // Copied before the session starts, so the comparison below would notice a feature appended to
    // the caller's own list.
    const std::vector<std::string> callerFeatures = options.Limits.Features;
    auto outcome = runtime::testing::start(localRt, newSession(localRt, runtime::CancelToken(), ends.first, options));
    localClock.runUntilIdle();
    auto hello = peer.take();
    ASSERT_TRUE(hello);
    Limits offer;
    // StrictJSON returns an error that tests as false on success, so this line requires the
    // Hello's payload to parse as a limits document.
    ASSERT_FALSE(StrictJSON(hello->Payload.view(), offer));
    EXPECT_EQ(offer.Features, c.expected);
    EXPECT_EQ(offer.Protocol, "korvel-draxo");
    EXPECT_EQ(options.Limits.Features, callerFeatures) << "the caller's list is not changed";
    // The node hangs up without sending Settings. That ends the pending exchange, so the coroutine
    // has finished before this round's runtime and clock go away.
    peer.close();
    localClock.runUntilIdle();
    ASSERT_TRUE(outcome.ready());
  }
}

// An offer with major version 2 is refused locally. The empty list of received frames shows that
// no Hello was written, and the node's end still being open shows that the failure did not close
// the pipe.
TEST_F(EstablishTest, AnInvalidOfferFailsBeforeTheCarrierIsUsed) {
  Options options;
  options.Limits = DefaultLimits();
  options.Limits.Major = 2;
  auto outcome = run(newSession(rt, parent.token, pipe.first, options));
  ASSERT_TRUE(outcome.ready());
  EXPECT_EQ(codeOfError(outcome.value()->error()), VersionUnsupported);
  EXPECT_TRUE(node.got().empty());
  EXPECT_FALSE(node.ended()) << "the carrier is left alone";
}

TEST_F(EstablishTest, ExchangeFailuresAbortTheCarrier) {
  struct Case {
    const char* name;
    Frame first;
    std::optional<Code> code;  // else ErrProtocol
  };
  // A valid selection except for one feature that the default offer does not contain. The node may
  // choose among what was offered but cannot add to it.
  Limits foreign = nodeSelection();
  foreign.Features.push_back("unknown-feature");
  const std::string foreignDoc = foreign.marshalJSON();
  const std::vector<Case> cases = {
      {"session error", codeFrame(Type::SessionError, 0, AccessRevoked), AccessRevoked},
      {"ping first", counterFrame(Type::Ping, 0, 7), std::nullopt},
      {"feature not offered", makeFrame(Type::Settings, 0, crypto::asBytes(foreignDoc)), FeatureUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time::VirtualClock localClock;
    runtime::Runtime localRt(localClock);
    auto ends = runtime::makePipe(localRt);
    ScriptedNode peer(localRt, ends.second);
    auto outcome = runtime::testing::start(localRt, newSession(localRt, runtime::CancelToken(), ends.first, Options{}));
    localClock.runUntilIdle();
    // Waits for the Hello before answering, so the frame under test arrives where the session
    // expects the node's Settings.
    ASSERT_TRUE(peer.take());
    peer.send(c.first);
    localClock.runUntilIdle();
    ASSERT_TRUE(outcome.ready());
    const runtime::Error failed = outcome.value()->error();
    if (c.code) {
      EXPECT_EQ(codeOfError(failed), *c.code) << failed;
    } else {
      EXPECT_TRUE(runtime::is(failed, ErrProtocol())) << failed;
    }
    EXPECT_TRUE(peer.ended()) << "the carrier is aborted";
  }
}

TEST_F(EstablishTest, ASilentNodeFailsTheExchangeAfterTenSeconds) {
  auto outcome = begin();
  // The two steps bracket the limit: at 9999 ms the exchange is still waiting, and at 10001 ms it
  // has failed. Time is virtual, so the test does not really wait ten seconds.
  clock.advance(9999ms);
  EXPECT_FALSE(outcome.ready());
  clock.advance(2ms);
  ASSERT_TRUE(outcome.ready());
  // A time-out of the step the exchange was at, not the closed carrier it leaves behind.
  const runtime::Error failed = outcome.value()->error();
  EXPECT_TRUE(runtime::is(failed, runtime::ErrorKind::deadlineExceeded)) << failed;
  EXPECT_FALSE(runtime::is(failed, runtime::ErrorKind::closed)) << failed;
  EXPECT_EQ(failed.message(), "draxo: limits exchange timeout (10 s) waiting for the node's Settings after the Hello");
  EXPECT_TRUE(node.ended());
}

TEST_F(EstablishTest, ReadySendsTheSessionIdAndTheSelectionIsKept) {
  auto outcome = begin();
  Limits selection = nodeSelection();
  // All three names have to be in the default offer, as a selected feature that was not offered
  // fails the exchange. Setting the list here gives the check on selection() below a known value
  // to compare with.
  selection.Features = {"tcp", "udp", "ipv6"};
  node.send(makeFrame(Type::Settings, 0, crypto::asBytes(selection.marshalJSON())));
  idle();
  auto ready = node.take();
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->Type, Type::Ready);
  EXPECT_EQ(crypto::Bytes(ready->Payload.view().begin(), ready->Payload.view().end()),
            (crypto::Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}));
  ASSERT_TRUE(outcome.ready());
  ASSERT_TRUE(*outcome.value());
  // The first star reaches the result held by the outcome, the second the session inside that
  // result. The result is checked for an error just above, before it is unwrapped.
  session = **outcome.value();
  EXPECT_EQ(session->selection().Features, selection.Features);
  EXPECT_FALSE(session->ExitHints());
  EXPECT_FALSE(session->Err());
  EXPECT_EQ(session->Transport(), nullptr) << "a pipe has no transport under it";
}

TEST_F(EstablishTest, ResumeSelection) {
  Options options;
  options.Resume = true;
  // A node that does not select resume gives a plain session.
  ASSERT_TRUE(establish(options));
  // The plain session is closed and released before the second half, which uses a runtime and pipe
  // of its own.
  session->Close();
  idle();
  session.reset();

  time::VirtualClock localClock;
  runtime::Runtime localRt(localClock);
  auto ends = runtime::makePipe(localRt);
  ScriptedNode peer(localRt, ends.second);
  auto outcome = runtime::testing::start(localRt, newSession(localRt, runtime::CancelToken(), ends.first, options));
  localClock.runUntilIdle();
  ASSERT_TRUE(peer.take());
  Limits selection = nodeSelection();
  // Resume was offered this time, so the error below is not that of a feature missing from the
  // offer: selecting it over this pipe ends the exchange with the same code.
  selection.Features.push_back("carrier-resume-v1");
  peer.send(makeFrame(Type::Settings, 0, crypto::asBytes(selection.marshalJSON())));
  localClock.runUntilIdle();
  ASSERT_TRUE(outcome.ready());
  EXPECT_EQ(codeOfError(outcome.value()->error()), FeatureUnsupported);
  EXPECT_TRUE(peer.ended()) << "the carrier is aborted";
}

// The node may send what the first receive window allows, and not one byte more.
TEST_F(EstablishTest, InitialReceiveWindow) {
  struct Case {
    const char* name;
    bool guard;
    std::uint64_t window;
  };
  for (const Case& c : {Case{"initial-credit-64k", true, 65536}, Case{"connection window", false, 8388608}}) {
    SCOPED_TRACE(c.name);
    time::VirtualClock localClock;
    runtime::Runtime localRt(localClock);
    auto ends = runtime::makePipe(localRt);
    ScriptedNode peer(localRt, ends.second);
    Options options;
    auto guard = std::make_shared<FixedGuard>(8388608);
    if (c.guard) options.Guard = guard;
    auto outcome = runtime::testing::start(localRt, newSession(localRt, runtime::CancelToken(), ends.first, options));
    localClock.runUntilIdle();
    ASSERT_TRUE(peer.take());
    Limits selection = nodeSelection();
    if (c.guard) selection.Features.push_back("initial-credit-64k");
    peer.send(makeFrame(Type::Settings, 0, crypto::asBytes(selection.marshalJSON())));
    localClock.runUntilIdle();
    ASSERT_TRUE(outcome.ready() && *outcome.value());
    auto s = **outcome.value();
    // Drops what the node has received so far, so that take() in the loop below returns the open
    // request and not an earlier frame.
    peer.got().clear();

    // Two flows, as one flow's window is half the connection window; each gets half.
    std::vector<std::uint64_t> ids;
    // The dials run one after the other, and the node answers with the flow id it read from the
    // request, so the test does not depend on how ids are numbered.
    for (int i = 0; i < 2; ++i) {
      auto dial = runtime::testing::start(localRt, s->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
      localClock.runUntilIdle();
      auto request = peer.take();
      ASSERT_TRUE(request);
      peer.send(makeFrame(Type::OpenOK, request->FlowID, kBoundEndpoint));
      localClock.runUntilIdle();
      ASSERT_TRUE(dial.ready());
      ids.push_back(request->FlowID);
    }
    // Fill the window exactly with frames nobody reads (16 bytes of charge each on top).
    for (std::uint64_t id : ids) {
      std::uint64_t left = c.window / 2;
      while (left > 0) {
        // Each frame uses up its payload plus 16. A full frame is sent only if at least 17 would
        // remain, enough for one more frame with one byte, so left - 16 cannot wrap below zero.
        // With 32768 to fill, 16384 leaves 16368, and a last payload of 16352 leaves 0.
        const std::uint64_t payload = left >= 16384 + 16 + 17 ? 16384 : left - 16;
        peer.send(dataFrame(Type::Data, id, payload));
        left -= payload + 16;
      }
    }
    localClock.runUntilIdle();
    EXPECT_FALSE(s->Err()) << s->Err();
    // The smallest step past the limit: one byte of payload. No reader has taken anything, so no
    // credit has come back to cover it.
    peer.send(dataFrame(Type::Data, ids[0], 1));
    localClock.runUntilIdle();
    EXPECT_TRUE(runtime::is(s->Err(), ErrProtocol())) << s->Err();
    if (c.guard) {
      EXPECT_EQ(guard->forgotten, 1) << "the guard forgets the ended session";
    }
    s->Close();
    localClock.runUntilIdle();
  }
}

// A carrier that records how it was ended.
class RecordingCarrier final : public runtime::Conn, public CarrierCloser {
 public:
  explicit RecordingCarrier(std::shared_ptr<runtime::Conn> inner) : _inner(std::move(inner)) {}
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override { return _inner->read(buffer); }
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override { return _inner->write(data); }
  runtime::Error close() override { return _inner->close(); }
  runtime::ConnAddress localAddress() const override { return _inner->localAddress(); }
  runtime::ConnAddress remoteAddress() const override { return _inner->remoteAddress(); }
  runtime::Error setReadDeadline(time::MonoTime at) override { return _inner->setReadDeadline(at); }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return _inner->setWriteDeadline(at); }
  // Offers the CarrierCloser side of this object to whoever asks by type. The inner connection is
  // not consulted, so its own capabilities stay hidden behind this wrapper.
  void* findCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<CarrierCloser>(this, type);
  }
  // The count goes up inside the coroutine, which starts when it is awaited. A graceful close that
  // was requested but not awaited would therefore not be counted, whereas abort() counts at the
  // call.
  asio::awaitable<runtime::Error> closeGracefully() override { return graceful(this); }
  runtime::Error abort() override {
    ++aborts;
    return _inner->close();
  }
  int gracefulCloses = 0;
  int aborts = 0;

 private:
  // The coroutine keeps a plain pointer, so the carrier must outlive it; the test holds a shared
  // pointer until the clock has run idle.
  static asio::awaitable<runtime::Error> graceful(RecordingCarrier* self) {
    ++self->gracefulCloses;
    co_return self->_inner->close();
  }
  std::shared_ptr<runtime::Conn> _inner;
};

TEST_F(EstablishTest, CloseIsGracefulUnlessTheTokenHadEnded) {
  struct Case {
    const char* name;
    bool cancelFirst;
    int graceful;
    int aborts;
  };
  for (const Case& c : {Case{"close", false, 1, 0}, Case{"after the token ended", true, 0, 1}}) {
    SCOPED_TRACE(c.name);
    time::VirtualClock localClock;
    runtime::Runtime localRt(localClock);
    auto ends = runtime::makePipe(localRt);
    ScriptedNode peer(localRt, ends.second);
    auto carrier = std::make_shared<RecordingCarrier>(ends.first);
    auto creator = runtime::CancelToken().withCancel();
    auto outcome = runtime::testing::start(localRt, newSession(localRt, creator.token, carrier, Options{}));
    localClock.runUntilIdle();
    ASSERT_TRUE(peer.take());
    peer.send(makeFrame(Type::Settings, 0, crypto::asBytes(nodeSelection().marshalJSON())));
    localClock.runUntilIdle();
    ASSERT_TRUE(outcome.ready() && *outcome.value());
    auto s = **outcome.value();
    // The clock is not run between the cancel and the closing calls, so the session has to look at
    // the token itself to choose between a graceful close and an abort.
    if (c.cancelFirst) creator.cancel();
    s->failWithClose(runtime::closedError(), true);
    // A second request to end a session that is already ending. The exact counts below, 1 and 0 or
    // 0 and 1, require that the carrier is ended once and in one way.
    s->Close();
    localClock.runUntilIdle();
    EXPECT_EQ(carrier->gracefulCloses, c.graceful);
    EXPECT_EQ(carrier->aborts, c.aborts);
    EXPECT_TRUE(runtime::is(s->Err(), runtime::ErrorKind::closed));
    EXPECT_TRUE(s->Done().isDone());
    EXPECT_TRUE(peer.ended());
  }
}

}  // namespace
}  // namespace korvel::core::draxo
