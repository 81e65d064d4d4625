// Verifying signed Draxo profile envelopes against the built-in trust roots and the clock.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/services/protocols/draxo_trust_roots.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Builds signed profile envelopes in memory and checks which of them
// DraxoVPNProtocol::verifyEnvelope accepts. envelope() signs the context followed by the payload
// text and wraps the result in JSON; verifies() runs the asynchronous check to its end and reduces
// it to accepted or refused. The fixture's clock supplies both the timestamps written and, through
// configure, the time they are judged by, so a case can sit exactly on a limit. That configuration
// is static, which is why the destructor puts the default back.
class DraxoEnvelopeTest : public testing::AppLoopTest {
 protected:
  DraxoEnvelopeTest() { DraxoVPNProtocol::configure({nullptr, &clock}); }
  ~DraxoEnvelopeTest() override { DraxoVPNProtocol::configure({}); }

  struct Parts {
    std::string keyId = "draxo-test-1";
    std::string seed = "korvel-draxo-profile-test-seed01";
    std::string context = std::string(crypto::kDraxoProfileContext);
    json::Json payload;
    // Runs after signing, so whatever it alters still carries the signature made for the original
    // payload.
    std::function<void(json::Json&)> change;
  };
  std::string envelope(Parts p) const {
    // A null payload becomes a lease from now to one hour ahead; a case with its own payload has
    // to list every field it wants present.
    if (p.payload.is_null()) {
      p.payload = json::Json{{"profile_type", "free"},
                             {"issued_at", time::formatIso8601(clock.wallNow())},
                             {"expires_at", time::formatIso8601(clock.wallNow() + 1h)}};
    }
    const crypto::Ed25519KeyPair key = crypto::Ed25519KeyPair::fromSeed(crypto::asBytes(p.seed));
    const std::string text = json::writeCompact(p.payload, json::Utf8Policy::RefuseInvalid).value();
    // The signature covers the context plus the raw JSON text, not its base64 form.
    json::Json e{{"schema_version", 1},
                 {"key_id", p.keyId},
                 {"payload", crypto::base64Encode(crypto::asBytes(text))},
                 {"signature", crypto::base64Encode(key.sign(crypto::asBytes(p.context + text)))}};
    if (p.change) p.change(e);
    return json::writeCompact(e, json::Utf8Policy::RefuseInvalid).value();
  }
  bool verifies(const std::string& text) {
    auto f = settle(DraxoVPNProtocol::verifyEnvelope(text));
    return !f.hasError();
  }
};

TEST_F(DraxoEnvelopeTest, AnEnvelopeOfTheTrustedKeyGivesItsPayload) {
  auto f = settle(DraxoVPNProtocol::verifyEnvelope(envelope({})));
  ASSERT_FALSE(f.hasError()) << toolkit::async::describe(f.error());
  EXPECT_EQ(f.value()["profile_type"], "free");
  EXPECT_EQ(draxoTrustRoots().count("draxo-test-1"), 1u);
}

TEST_F(DraxoEnvelopeTest, RefusesWhatDoesNotVerify) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string good = envelope({});
  // Each row departs from the good envelope in its own way. An expiry equal to the current time is
  // refused, so a lease must end strictly later than now. The last row is 16 MiB plus one byte: 16
  // * 1024 * 1024 + 1 = 16777217.
  std::vector<Case> cases{
      {"not JSON", "{"},
      {"another key id", envelope({.keyId = "draxo-other"})},
      {"signed by another key", envelope({.seed = "another-seed-of-thirty-two-bytes"})},
      {"signed without the context", envelope({.context = ""})},
      {"schema 2", envelope({.change = [](json::Json& e) { e["schema_version"] = 2; }})},
      {"payload changed after signing",
       envelope({.change = [](json::Json& e) { e["payload"] = crypto::base64Encode(crypto::asBytes("{}")); }})},
      {"expired", envelope({.payload = {{"expires_at", time::formatIso8601(clock.wallNow() - 1s)}}})},
      {"expiring now", envelope({.payload = {{"expires_at", time::formatIso8601(clock.wallNow())}}})},
      {"no expiry", envelope({.payload = {{"profile_type", "free"}}})},
      {"issued in the future", envelope({.payload = {{"issued_at", time::formatIso8601(clock.wallNow() + 10min)},
                                                     {"expires_at", time::formatIso8601(clock.wallNow() + 1h)}}})},
      {"payload not an object", envelope({.payload = json::Json::array({1})})},
      {"too large", std::string(16777217, ' ')},
  };
  for (const Case& c : cases) EXPECT_FALSE(verifies(c.text)) << c.name;
  EXPECT_TRUE(verifies(good));
}

TEST_F(DraxoEnvelopeTest, TimesAreReadOnTheServersClockWhenItWasSeen) {
  const std::string text = envelope({});
  // The server's clock runs two hours ahead of this machine's: the lease is over there.
  DraxoVPNProtocol::observeServerClock(clock.wallNow() + 2h);
  EXPECT_FALSE(verifies(text));
  // A later observation replaces the earlier one, so the same text is accepted again.
  DraxoVPNProtocol::observeServerClock(clock.wallNow());
  EXPECT_TRUE(verifies(text));
}

}  // namespace
}  // namespace korvel::app
