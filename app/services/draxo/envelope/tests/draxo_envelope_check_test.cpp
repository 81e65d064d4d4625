// Signed envelopes as the service issues them (the test signing tools with the key of the
// built-in test trust root), checked through the driver's operations.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/worker_pool.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace signing = korvel::testing::draxo_signing;

// The seed of the key whose public half is the default built-in trust root.
constexpr std::string_view kBuiltInRootSeed = "korvel-draxo-profile-test-seed01";

// envelopeOf signs exactly this text, so a size measured with it is the size of the signed
// payload.
std::string compact(const json::Json& value) { return json::writeCompact(value, json::Utf8Policy::RefuseInvalid).value(); }

// Runs the driver's static operations against the test's clock and event loop. Tests change a
// sample payload, sign it with root or stranger, and read the outcome through refusalOf or the
// future itself.
class DraxoEnvelopeCheckTest : public testing::AppLoopTest {
 protected:
  // The driver's configuration is static: it takes the fixture's clock here, so expiry is judged
  // by test time, and is reset in the destructor so that no pointer to that clock stays behind.
  DraxoEnvelopeCheckTest() { DraxoVPNProtocol::configure({nullptr, &clock}); }
  ~DraxoEnvelopeCheckTest() override { DraxoVPNProtocol::configure({}); }

  // Made from the built-in root's seed, so its signatures verify without any roots being passed to
  // configure.
  signing::TestTrustRoot root = signing::TestTrustRoot::fromSeed("draxo-test-1", crypto::asBytes(kBuiltInRootSeed)).value();
  // Shares root's key id but has a freshly generated key. Lookup by id therefore succeeds and the
  // check fails only at the signature.
  signing::TestTrustRoot stranger = signing::TestTrustRoot::generate("draxo-test-1");

  // The sample profile's payload as JSON, for a test to change before signing.
  json::Json samplePayload() const {
    // The sample is parsed back into JSON so that a test can add, change or erase single members.
    json::Json payload = json::parseStrict(signing::sampleProfile(clock.wallNow()).marshalJSON()).value();
    payload["issued_at"] = time::formatIso8601(clock.wallNow());
    return payload;
  }
  // Signs with root unless told otherwise. The routing goes to the signer apart from the payload
  // text, so it can make the envelope longer without changing the payload's size.
  std::string envelopeOf(const json::Json& payload, const signing::TestTrustRoot* by = nullptr,
                         std::string routing = {}) const {
    const std::string text = compact(payload);
    return signing::signPayload(by ? *by : root, crypto::asBytes(text), std::move(routing)).marshalJSON();
  }
  // The change is made before signing, so the signature stays valid and a refusal comes from what
  // the payload says.
  std::string envelopeWith(const std::function<void(json::Json&)>& change) const {
    json::Json payload = samplePayload();
    change(payload);
    return envelopeOf(payload);
  }
  // Runs the loop (in real time: workers answer from their own thread) until f is ready.
  template <class T>
  toolkit::async::Future<T> finish(toolkit::async::Future<T> f) {
    // Gives up after ten seconds, so a lost answer fails the test instead of hanging it.
    EXPECT_TRUE(executor.pumpUntil([&] {
      executor.runUntilIdle();
      return f.isReady();
    }, 10s));
    return f;
  }
  // The refusal text, or "" for a verified envelope.
  std::string refusalOf(const std::string& text) {
    // The future carries an exception pointer, and rethrowing it is how its type is found. Any
    // other exception gets the prefix "other: ", so it cannot be mistaken for an expected refusal
    // text.
    auto f = finish(DraxoVPNProtocol::verifyEnvelope(text));
    if (!f.hasError()) return "";
    try {
      std::rethrow_exception(f.error());
    } catch (const DraxoEnvelopeException& e) {
      return e.what();
    } catch (...) {
      return "other: " + toolkit::async::describe(f.error());
    }
  }
};

TEST_F(DraxoEnvelopeCheckTest, AServiceEnvelopeGivesItsPayload) {
  const json::Json payload = samplePayload();
  auto f = settle(DraxoVPNProtocol::verifyEnvelope(envelopeOf(payload)));
  ASSERT_FALSE(f.hasError()) << toolkit::async::describe(f.error());
  // The whole payload is compared, so a member lost or altered on the way would show.
  EXPECT_EQ(f.value(), payload);
}

TEST_F(DraxoEnvelopeCheckTest, ShapeOfAnEnvelope) {
  const json::Json good = json::parseStrict(envelopeOf(samplePayload())).value();
  // Each case changes its own copy of one good envelope, so a single member is at fault.
  auto with = [&](const std::function<void(json::Json&)>& change) {
    json::Json e = good;
    change(e);
    return compact(e);
  };
  // Filler bytes of a chosen length: the shape test looks at the size of the signature, not at
  // whether it verifies. That is why 64 filler bytes pass and 63 or 65 do not.
  auto signatureOf = [](std::size_t bytes) { return crypto::base64Encode(crypto::Bytes(bytes, 7)); };
  const std::string text = compact(good);
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool envelope;
  };
  // The last two cases pad with trailing spaces, which JSON allows. The text stays valid and only
  // its length decides: 16777216 characters pass, one more fails.
  const std::vector<Case> cases{
      {"as issued", text, true},
      {"none", std::nullopt, false},
      {"not JSON", "{", false},
      {"a list", "[]", false},
      {"signature of 63 bytes", with([&](json::Json& e) { e["signature"] = signatureOf(63); }), false},
      {"signature of 65 bytes", with([&](json::Json& e) { e["signature"] = signatureOf(65); }), false},
      {"signature of 64 other bytes", with([&](json::Json& e) { e["signature"] = signatureOf(64); }), true},
      {"signature not base64", with([&](json::Json& e) { e["signature"] = "!!"; }), false},
      {"schema 2", with([](json::Json& e) { e["schema_version"] = 2; }), false},
      {"schema as text", with([](json::Json& e) { e["schema_version"] = "1"; }), false},
      {"key id a number", with([](json::Json& e) { e["key_id"] = 1; }), false},
      {"no payload", with([](json::Json& e) { e.erase("payload"); }), false},
      {"exactly the longest text", text + std::string(kMaxDraxoEnvelopeChars - text.size(), ' '), true},
      {"one character longer", text + std::string(kMaxDraxoEnvelopeChars - text.size() + 1, ' '), false},
  };
  for (const Case& c : cases) EXPECT_EQ(DraxoVPNProtocol::hasEnvelope(c.text), c.envelope) << c.name;
}

TEST_F(DraxoEnvelopeCheckTest, RefusalsNameWhatFailed) {
  const std::string good = envelopeOf(samplePayload());
  json::Json other = json::parseStrict(good).value();
  // No root has this id, so the check stops at the lookup and never reaches the signature, which
  // is still the good one.
  other["key_id"] = "draxo-other";
  json::Json swapped = json::parseStrict(good).value();
  json::Json changed = samplePayload();
  changed["mtu"] = 1400;
  // Puts a different payload beside the original signature. It is well-formed and small enough, so
  // the signature is the first thing to fail.
  swapped["payload"] = crypto::base64Encode(crypto::asBytes(compact(changed)));
  struct Case {
    const char* name;
    std::string text;
    const char* refusal;
  };
  // An empty refusal means the envelope verified. The two expiry cases mark the boundary: the
  // current time passes, one second earlier does not. The list payload is properly signed, so it
  // is refused only after verification, when an object is expected.
  const std::vector<Case> cases{
      {"not an envelope", "{}", kEnvelopeInvalid},
      {"unknown key id", compact(other), kEnvelopeUnknownKey},
      {"signed by another key", envelopeOf(samplePayload(), &stranger), kEnvelopeBadSignature},
      {"payload changed after signing", compact(swapped), kEnvelopeBadSignature},
      {"another protocol", envelopeWith([](json::Json& p) { p["protocol"] = "other"; }), kEnvelopeInvalidProfile},
      {"profile schema 2", envelopeWith([](json::Json& p) { p["profile_schema_version"] = 2; }),
       kEnvelopeInvalidProfile},
      {"wire major 2", envelopeWith([](json::Json& p) { p["wire_major"] = 2; }), kEnvelopeInvalidProfile},
      {"another subsystem", envelopeWith([](json::Json& p) { p["subsystem"] = "x"; }), kEnvelopeInvalidProfile},
      {"no expiry", envelopeWith([](json::Json& p) { p.erase("expires_at"); }), kEnvelopeInvalidProfile},
      {"expiry not a time", envelopeWith([](json::Json& p) { p["expires_at"] = "soon"; }), kEnvelopeInvalidProfile},
      {"expired a second ago",
       envelopeWith([&](json::Json& p) { p["expires_at"] = time::formatIso8601(clock.wallNow() - 1s); }),
       kEnvelopeInvalidProfile},
      {"expiring now", envelopeWith([&](json::Json& p) { p["expires_at"] = time::formatIso8601(clock.wallNow()); }),
       ""},
      {"payload a list", envelopeOf(json::Json::array({1})), kEnvelopeInvalidProfile},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalOf(c.text), c.refusal) << c.name;
}

TEST_F(DraxoEnvelopeCheckTest, APayloadPastTheLimitIsRefusedBeforeItsSignature) {
  // Padded to an exact decoded size; the payload is a valid profile at the limit.
  auto padded = [&](std::size_t bytes) {
    json::Json payload = samplePayload();
    payload["pad"] = "";
    // Measured with "pad" already present but empty, so each 'x' adds exactly one byte. With a
    // base of 1000, a size of 32768 takes 31768 of them. The size asked for must not be below the
    // base, or the unsigned subtraction wraps.
    const std::size_t base = compact(payload).size();
    payload["pad"] = std::string(bytes - base, 'x');
    return payload;
  };
  // The first size is exactly the limit and verifies. One byte more still encodes to 43692
  // characters, the longest text allowed, so that refusal comes from the decoded size and not from
  // the text length.
  EXPECT_EQ(refusalOf(envelopeOf(padded(kMaxDraxoPayloadBytes))), "");
  EXPECT_EQ(refusalOf(envelopeOf(padded(kMaxDraxoPayloadBytes + 1))), kEnvelopeOversized);
  // A key that would not verify still gets the size refusal: no signature work is done.
  EXPECT_EQ(refusalOf(envelopeOf(padded(kMaxDraxoPayloadBytes + 1), &stranger)), kEnvelopeOversized);
  // A megabyte of payload text is refused without being decoded.
  json::Json huge = json::parseStrict(envelopeOf(samplePayload())).value();
  // These 1048576 characters are far over the 43692 allowed for a payload but well under the
  // envelope limit, so the answer is "oversized" and not "invalid envelope".
  huge["payload"] = std::string(1 << 20, 'A');
  EXPECT_EQ(refusalOf(compact(huge)), kEnvelopeOversized);
}

TEST_F(DraxoEnvelopeCheckTest, TheIssueTimeIsObservedAsTheServersClock) {
  // Three minutes behind the test clock, so an observation that took the local time instead could
  // not pass.
  const time::WallTime issued = clock.wallNow() - 3min;
  // Goes first because a profile with an issue time leaves an observation behind. It also shows
  // that the issue time is optional: the envelope verifies without one.
  ASSERT_EQ(refusalOf(envelopeWith([](json::Json& p) { p.erase("issued_at"); })), "");
  EXPECT_FALSE(DraxoVPNProtocol::lastServerClockObservation());
  ASSERT_EQ(refusalOf(envelopeWith([&](json::Json& p) { p["issued_at"] = time::formatIso8601(issued); })), "");
  ASSERT_TRUE(DraxoVPNProtocol::lastServerClockObservation());
  EXPECT_EQ(DraxoVPNProtocol::lastServerClockObservation()->serverTime, issued);
}

TEST_F(DraxoEnvelopeCheckTest, ALargeEnvelopeIsCheckedOnTheWorkers) {
  auto workers = std::make_shared<toolkit::async::WorkerPool>(1);
  // Replaces the fixture's configuration with one that has a single worker thread.
  DraxoVPNProtocol::configure({nullptr, &clock, workers});
  // A routing text makes the envelope large while its payload stays small.
  const std::string routing(DraxoVPNProtocol::kEnvelopeOnLoopChars, ' ');
  const std::string large = envelopeOf(samplePayload(), nullptr, routing);
  const std::string small = envelopeOf(samplePayload());

  toolkit::async::Future<json::Json> onLoop = DraxoVPNProtocol::verifyEnvelope(small);
  // The loop has not been run since the call, so a ready future means the check was done inside
  // verifyEnvelope.
  EXPECT_TRUE(onLoop.isReady());
  toolkit::async::Future<json::Json> offLoop = DraxoVPNProtocol::verifyEnvelope(large);
  EXPECT_FALSE(offLoop.isReady()) << "a large envelope was checked on the event loop";
  // The answer comes from another thread, so the loop has to be pumped until it arrives.
  auto done = finish(offLoop);
  ASSERT_FALSE(done.hasError()) << toolkit::async::describe(done.error());
  EXPECT_EQ(done.value()["device_id"], signing::kSampleDeviceID);
  // A refusal made on a worker arrives as the same refusal.
  EXPECT_EQ(refusalOf(envelopeOf(samplePayload(), &stranger, routing)), kEnvelopeBadSignature);
  // Stops the worker while the fixture and its clock still exist.
  workers->shutdown();
}

}  // namespace
}  // namespace korvel::app
