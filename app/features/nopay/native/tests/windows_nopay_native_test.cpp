// The test drive's native side against the fake runner's Draxo channel: what each call sends,
// every way a start ends, the supersession of calls in flight and the state poller on
// virtual time.

#include "app/features/nopay/native/windows_nopay_native.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/hex.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace channels = toolkit::channels;
using korvel::testing::fakes::Reply;
using toolkit::async::Completer;
using toolkit::async::Future;

// Compared as a whole with the "profile" the runner receives, so the JSON text has to arrive
// unchanged.
const std::string kEnvelope = R"({"payload":"cA==","signature":"c2ln"})";

// The code of the NopayNativeException a future failed with; "ok" or "other" otherwise.
template <class T>
std::string codeOf(const Future<T>& f) {
  // A future that has not completed gives "pending", so a call that hangs shows up as a wrong
  // code. A native message is appended after " / ", and a bare code therefore also proves that
  // there was no message.
  if (!f.isReady()) return "pending";
  if (!f.hasError()) return "ok";
  try {
    std::rethrow_exception(f.error());
  } catch (const NopayNativeException& e) {
    return e.code() + (e.nativeMessage() ? " / " + *e.nativeMessage() : "");
  } catch (...) {
    return "other";
  }
}

class WindowsNopayNativeTest : public testing::AppLoopTest {
 protected:
  WindowsNopayNativeTest() {
    // Unless a test holds the identity back, each load gives a new seed buffer of 32 sevens.
    parts.identity = [this] {
      ++identityLoads;
      if (heldIdentity) return heldIdentity->future();
      const DraxoIdentity id = DraxoIdentity::fromSeed("00112233445566778899aabbccddeeff", crypto::Bytes(32, 7));
      // Keeps a pointer to the very buffer the native side receives, so that wiping it there can
      // be seen here.
      seeds.push_back(id.seed);
      return toolkit::async::makeReadyFuture(id);
    };
  }

  // Built on first use, so that a test can change `parts` before. A test that changes them later
  // has to reset _native first.
  WindowsNopayNative& native() {
    if (!_native) _native = std::make_unique<WindowsNopayNative>(executor, runner.appMessenger(), parts);
    return *_native;
  }
  Future<void> start() { return settle(native().startTrial(kEnvelope, NopayMode::single)); }
  // Everything the poller and the calls reported.
  void listen() {
    // Only state changes are recorded, as their connected flag. Assigning a new subscription
    // replaces the one held before.
    subscription = native().tunnelEvents().listen([this](const NopayTunnelEvent& e) {
      if (const auto* c = std::get_if<NopayTunnelStateChanged>(&e)) events.push_back(c->connected);
    });
  }
  // The calls that start and end tunnels, in order (polls left out).
  std::vector<std::string> methods() {
    // Status calls come from the poller and from trialState(), so their number depends on how far
    // time was advanced; the order of the others does not.
    std::vector<std::string> out;
    for (const auto& call : runner.draxo.calls()) {
      if (call.method != "status") out.push_back(call.method);
    }
    return out;
  }
  // Also true when no seed was loaded at all, so it proves something only after a load. A seed
  // handed out through heldIdentity has to be added to `seeds` by the test.
  bool allSeedsWiped() const {
    for (const auto& seed : seeds) {
      for (const std::uint8_t b : *seed) {
        if (b != 0) return false;
      }
    }
    return true;
  }

  toolkit::async::Executor::Scope scope{executor};
  korvel::testing::fakes::FakeRunner runner{executor};
  WindowsNopayNative::Parts parts;
  // While set, each load returns this completer's future, which keeps a start waiting at its first
  // step until the test completes it.
  std::optional<Completer<DraxoIdentity>> heldIdentity;
  int identityLoads = 0;
  std::vector<std::shared_ptr<crypto::Bytes>> seeds;
  std::vector<bool> events;
  toolkit::async::ScopedSubscription subscription;
  // Declared last and so destroyed first, while the runner whose messenger it uses still exists.
  std::unique_ptr<WindowsNopayNative> _native;
};

TEST_F(WindowsNopayNativeTest, AStartSendsTheProfileTheIdentityTheRootsAndAFreshOperation) {
  EXPECT_EQ(codeOf(start()), "ok");
  ASSERT_EQ(runner.draxo.callCount("connect"), 1u);
  const auto& call = *runner.draxo.lastCall("connect");
  EXPECT_EQ(call.arguments.find("profile")->get<std::string>(), kEnvelope);
  // The runner's copy still holds the sevens although the loaded buffer is all zeros by now: the
  // wipe must not reach the bytes being sent.
  EXPECT_EQ(call.arguments.find("seed")->get<channels::Bytes>(), crypto::Bytes(32, 7));
  EXPECT_EQ(call.arguments.find("key_id")->get<std::string>(), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(call.arguments.find("trust_roots")->get<std::string>(), kDraxoTrustRoots);
  const std::string id = call.arguments.find("operation_id")->get<std::string>();
  EXPECT_TRUE(crypto::isLowerHex(id, 32)) << id;
  // This id is what a later stop has to name, so the native side must keep exactly the one it
  // sent.
  EXPECT_EQ(native().currentOperationId(), id);
  EXPECT_TRUE(allSeedsWiped());
  EXPECT_EQ(await(native().trialState()), (NopayTunnelState{.active = true, .connected = true}));

  // A second start ends the first one by its id before it connects again, with a new id.
  EXPECT_EQ(codeOf(start()), "ok");
  EXPECT_EQ(methods(), (std::vector<std::string>{"connect", "disconnect", "connect"}));
  EXPECT_EQ(runner.draxo.calls("disconnect")[0].arguments.find("operation_id")->get<std::string>(), id);
  EXPECT_NE(native().currentOperationId(), id);
  EXPECT_TRUE(allSeedsWiped());
}

TEST_F(WindowsNopayNativeTest, EveryRunnerErrorOfAStartIsPassedOnUnchanged) {
  // Each round also relies on the one before: had a failed start left its operation behind, the
  // next start would send a "disconnect" first, and the count of zero at the end would not hold.
  for (const char* code : {"INVALID_ARGS", "MISSING_ARGS", "OPERATION_OWNER_REQUIRED", "OPERATION_BUSY", "MISSING_BINARY",
                           "CONNECT_CANCELLED", "HANDSHAKE_FAILED", "ROUTES_NOT_APPLIED",
                           "DNS_POLICY_CLEANUP_UNCONFIRMED"}) {
    runner.draxo.script("connect", {Reply::error(code, "text of " + std::string(code))});
    EXPECT_EQ(codeOf(start()), std::string(code) + " / text of " + code);
    EXPECT_FALSE(native().active()) << code;
    EXPECT_EQ(await(native().trialState()), NopayTunnelState{}) << "no status is asked without a tunnel";
  }
  // An answer other than true is no runner error, so the code is the app's own and comes without a
  // message.
  runner.draxo.script("connect", {Reply::value(false)});
  EXPECT_EQ(codeOf(start()), "tunnel_failed");
  EXPECT_FALSE(native().active());
  EXPECT_EQ(runner.draxo.callCount("status"), 0u);
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u) << "a failed start leaves nothing to end";
  EXPECT_TRUE(allSeedsWiped());
}

TEST_F(WindowsNopayNativeTest, WithoutARunnerChannelAStartIsUnsupportedAndAStopQuiet) {
  // Nothing serves the channel at the other end of this pair, which is how a missing runner
  // channel looks to the native side.
  auto ends = channels::BinaryMessenger::linkedPair(executor);
  WindowsNopayNative lonely(executor, *ends.second, parts);
  EXPECT_EQ(codeOf(settle(lonely.startTrial(kEnvelope, NopayMode::pair))), "unsupported");
  EXPECT_FALSE(lonely.active());
  EXPECT_TRUE(allSeedsWiped());
}

TEST_F(WindowsNopayNativeTest, StopsAndPausesEndTheTunnelByItsId) {
  // Listening from the beginning makes `events` a record of the whole test, checked at its end.
  listen();
  EXPECT_EQ(codeOf(settle(native().stopTrial())), "ok");
  EXPECT_TRUE(runner.draxo.calls().empty()) << "no tunnel: nothing is sent";

  ASSERT_EQ(codeOf(start()), "ok");
  // Taken before the pause, which clears it; the "disconnect" must still carry it.
  const std::string id = *native().currentOperationId();
  EXPECT_EQ(codeOf(settle(native().pauseTrial())), "ok");
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->arguments.find("operation_id")->get<std::string>(), id);
  EXPECT_FALSE(native().active());
  EXPECT_FALSE(native().currentOperationId());
  EXPECT_EQ(await(native().trialState()), NopayTunnelState{});

  // The runner no longer knows the operation (it answered the start outside its registry):
  // it answers "OPERATION_UNKNOWN", which counts as stopped.
  runner.draxo.script("connect", {Reply::value(true)});
  ASSERT_EQ(codeOf(start()), "ok");
  EXPECT_EQ(codeOf(settle(native().stopTrial())), "ok");
  // Any other refusal reaches the caller, without an event.
  runner.draxo.script("connect", {Reply::value(true)});
  ASSERT_EQ(codeOf(start()), "ok");
  runner.draxo.script("disconnect", {Reply::error("OPERATION_OWNER_REQUIRED", "not yours")});
  EXPECT_EQ(codeOf(settle(native().stopTrial())), "OPERATION_OWNER_REQUIRED / not yours");
  // Even a refused stop gives the tunnel up on this side, so the state no longer counts as active
  // although the caller got an error.
  EXPECT_FALSE(native().active());
  executor.advance(0s);
  // In order: the poll made on listening, a start, the pause, a start, the stop answered
  // "OPERATION_UNKNOWN", and the last start. No time passes that would let the periodic poll add
  // values of its own.
  EXPECT_EQ(events, (std::vector<bool>{false, true, false, true, false, true})) << "the refused stop reported nothing";
}

TEST_F(WindowsNopayNativeTest, AStopSupersedesAStartInFlight) {
  // Still loading its identity: nothing reaches the runner.
  heldIdentity.emplace();
  // This start waits in its identity load, so the stop finds no operation at the runner that it
  // would have to end.
  auto loading = native().startTrial(kEnvelope, NopayMode::single);
  EXPECT_EQ(codeOf(settle(native().stopTrial())), "ok");
  EXPECT_TRUE(runner.draxo.calls().empty());
  const DraxoIdentity id = DraxoIdentity::fromSeed("00112233445566778899aabbccddeeff", crypto::Bytes(32, 9));
  // The held path of the fixture returns before it records a seed, so it is recorded here;
  // otherwise the wipe check below would have nothing to look at.
  seeds.push_back(id.seed);
  // Completing the load after the stop lets the start go on. It has to notice that it was
  // superseded before it sends "connect".
  heldIdentity->complete(id);
  EXPECT_EQ(codeOf(settle(loading)), "CONNECT_CANCELLED");
  EXPECT_TRUE(runner.draxo.calls().empty());
  EXPECT_TRUE(allSeedsWiped()) << "a superseded start wipes the seed it loaded";
  // Later loads get a ready identity again, so the next start gets as far as the runner.
  heldIdentity.reset();

  // Already with the runner: the stop ends the operation, which the runner then cancels.
  runner.draxo.script("connect", {Reply::hold()});
  auto held = native().startTrial(kEnvelope, NopayMode::single);
  // Runs the queued work without moving the clock, so that "connect" is with the runner before the
  // stop. Without it the stop would meet the start in its identity load once more.
  executor.advance(0s);
  ASSERT_EQ(runner.draxo.callCount("connect"), 1u);
  const std::string op = runner.draxo.lastCall("connect")->arguments.find("operation_id")->get<std::string>();
  auto stopped = native().stopTrial();
  EXPECT_EQ(codeOf(settle(held)), "CONNECT_CANCELLED");
  EXPECT_EQ(codeOf(settle(stopped)), "ok");
  // The start never got a successful answer, yet the stop names its id: the id has to be kept from
  // the moment "connect" is sent, not from its success.
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->arguments.find("operation_id")->get<std::string>(), op);
  EXPECT_FALSE(native().active());
}

TEST_F(WindowsNopayNativeTest, StatusAnswersAndIdentityFailures) {
  ASSERT_EQ(codeOf(start()), "ok");
  struct Case {
    Reply reply;
    bool connected;
  };
  // Only the text "connected" counts as connected. An error, a value of another type and a call
  // that is not implemented all read as not connected instead of failing trialState(), and
  // `active` stays true because it tells what this client owns, not what the runner answered.
  const Case cases[] = {
      {Reply::value("connected"), true},   {Reply::value("connecting"), false},
      {Reply::value("disconnected"), false}, {Reply::error("SHUTTING_DOWN", "bye"), false},
      {Reply::value(5), false},            {Reply::notImplemented(), false},
  };
  for (const Case& c : cases) {
    runner.draxo.script("status", {c.reply});
    EXPECT_EQ(await(native().trialState()), (NopayTunnelState{.active = true, .connected = c.connected}));
  }

  // The identity store's own failure passes through, and no tunnel is started.
  settle(native().stopTrial());
  parts.identity = [] {
    return toolkit::async::makeFailedFuture<DraxoIdentity>(
        std::make_exception_ptr(plugins::SecureStorageException("locked")));
  };
  // Makes the next native() build a new instance, which takes the failing identity just set.
  _native.reset();
  auto failed = settle(native().startTrial(kEnvelope, NopayMode::single));
  ASSERT_TRUE(failed.hasError());
  // The original type must survive; wrapping it in a NopayNativeException would fail here.
  EXPECT_THROW(std::rethrow_exception(failed.error()), plugins::SecureStorageException);
  EXPECT_FALSE(native().active());
}

TEST_F(WindowsNopayNativeTest, TheProductionIdentityIsTheStoresNopayKey) {
  auto storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  // A legacy key is put in place first, so that the test can tell a newly created key from an
  // adopted one.
  storage->seed(kDraxoLegacyKeyName, R"({"key_id":"ffffffffffffffffffffffffffffffff","seed":"AAAA"})");
  DraxoIdentityStore::configure({.storage = storage});
  // Set before the first call of native(), so the instance loads from the configured store and not
  // from the fixture's fixed identity.
  parts.identity = WindowsNopayNative::storeIdentity();
  ASSERT_EQ(codeOf(start()), "ok");
  const std::optional<std::string> stored = storage->stored(DraxoIdentityStore::nameFor("nopay"));
  ASSERT_TRUE(stored) << "the key is created and kept under the owner \"nopay\"";
  const std::string keyId = runner.draxo.lastCall("connect")->arguments.find("key_id")->get<std::string>();
  // The id sent to the runner is found in the stored text, so the start used the very key that was
  // saved.
  EXPECT_NE(stored->find(keyId), std::string::npos);
  EXPECT_NE(keyId, "ffffffffffffffffffffffffffffffff") << "the legacy key is not adopted";
  EXPECT_TRUE(storage->stored(kDraxoLegacyKeyName));
  // The store's configuration is static and outlives the fixture, so it is put back for the tests
  // that follow.
  DraxoIdentityStore::configure({});
}

TEST_F(WindowsNopayNativeTest, ThePollerRunsWhileAnybodyListensAndReportsChanges) {
  listen();
  // One poll on listening and one per second after it all find no tunnel. Only the first differs
  // from the value last reported, which was none, so one event comes out.
  executor.advance(5s);
  EXPECT_EQ(events, std::vector<bool>{false}) << "no tunnel: connected false once, then nothing";
  EXPECT_EQ(runner.draxo.callCount("status"), 0u) << "and the runner is not asked";

  ASSERT_EQ(codeOf(start()), "ok");
  executor.advance(3s);
  // The start's event goes past the poller's memory of the last value, which is still false. The
  // next poll therefore sees a change to true and reports it again; the polls after that stay
  // quiet.
  EXPECT_EQ(events, (std::vector<bool>{false, true, true})) << "the start's own event, then the poll's first";
  const std::size_t asked = runner.draxo.callCount("status");
  EXPECT_GE(asked, 3u);

  runner.draxo.coreState = 0;  // the core lost the tunnel
  executor.advance(1s);
  EXPECT_EQ(events.back(), false);
  EXPECT_EQ(events.size(), 4u);

  // Dropping the only subscription stops the timer and makes the poller forget its last value.
  subscription = {};
  const std::size_t before = runner.draxo.callCount("status");
  executor.advance(10s);
  EXPECT_EQ(runner.draxo.callCount("status"), before) << "no listener: no poll";

  listen();
  // No second has to pass: the first poll is posted as soon as somebody listens. The value is
  // still false, but since it was forgotten it is reported as new.
  executor.advance(0s);
  EXPECT_EQ(events.size(), 5u) << "a new listener hears the current value again";
  EXPECT_EQ(events.back(), false);
}

}  // namespace
}  // namespace korvel::app
