// Free lease expiry and the connection check's readers of the last attempt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "lib/crypto/base64.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using T = VPNProtocolType;
using R = ConnectResultReason;

std::string base64Url(const std::string& text) {
  return crypto::base64Encode(crypto::asBytes(text), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

// The dates, the table rows and the session tests all hang on the fixture's own clock and on the
// controller state that MyVPN::state() returns, so a test sets state directly instead of running a
// connect.
class FreeLeaseTest : public testing::ControllerTest {
 protected:
  // A free service whose Draxo entry carries this "config_json" text.
  static ActiveServicePtr freeWith(const std::string& configJson, const std::string& id = "free:abc") {
    // The configuration is stored as one opaque string under "artefacts", so each case picks its
    // own encoding: plain JSON, base64url or text that is neither.
    json::Json entry{{"id", "korvel-draxo"}, {"name", "korvel-draxo"}, {"artefacts", {{"config_json", configJson}}}};
    return ActiveService::fromJson(
        json::Json{{"id", id}, {"service_tier", "free"}, {"protocols", json::Json::array({entry})}});
  }
  // Expiry dates are counted from the fixture's clock, not from the machine's, so at(0s) means
  // exactly the moment that clock shows.
  std::string at(time::Duration fromNow) const { return time::formatIso8601(clock.wallNow() + fromNow); }
};

// Unreadable text, an unparsable date and a missing date all count as not expired, while a blank
// or absent configuration counts as expired. A free service is therefore given up only for a known
// reason, and a paid one is not judged by lease at all.
TEST_F(FreeLeaseTest, ALeaseRunsOutAtItsExpiry) {
  struct Case {
    const char* name;
    ActiveServicePtr service;
    bool expired;
  };
  // One second is enough to be past. Together with the "expiry exactly now" row it fixes the
  // boundary: an expiry equal to the current time has already run out, so the comparison must
  // include equality.
  const std::string past = at(-1s);
  const std::string future = at(1h);
  const std::vector<Case> cases{
      {"paid service", service(R"({"id":"svc-1"})"), false},
      {"the saved configuration", freeWith("e30", "free:saved"), true},
      {"no configuration text", ActiveService::fromJson(json::Json{{"id", "free:x"}, {"service_tier", "free"}}), true},
      {"blank configuration text", freeWith("  "), true},
      {"neither JSON nor base64url JSON", freeWith("%%%not-json%%%"), false},
      {"plain JSON, past", freeWith(R"({"expires_at":")" + past + R"("})"), true},
      {"plain JSON, future", freeWith(R"({"expires_at":")" + future + R"("})"), false},
      {"base64url of a past profile", freeWith(base64Url(R"({"profile":{"expires_at":")" + past + R"("}})")), true},
      {"base64url of a future profile", freeWith(base64Url(R"({"profile":{"expires_at":")" + future + R"("}})")),
       false},
      {"expiry exactly now", freeWith(R"({"expires_at":")" + at(0s) + R"("})"), true},
      {"in the payload text", freeWith(R"({"payload":")" + base64Url(R"({"expires_at":")" + past + R"("})") + R"("})"),
       true},
      {"an unparsable date", freeWith(R"({"expires_at":"tomorrow"})"), false},
      {"no date", freeWith(R"({"profile":{}})"), false},
      {"an enrolment descriptor",
       freeWith(crypto::base64Encode(crypto::asBytes(R"({"protocol":"korvel-draxo","enrollment_required":true})"))),
       true},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name tells
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(MyVPN::isFreeServiceLeaseExpired(*c.service), c.expired) << c.name;
}

// The reason is weighed before the text. With platformRejected or superseded the answer is false
// even for a 410 that gives true under success. Under success the text alone decides, and for
// timeout, invalidConfig and unknown the lease counts as run out even without any text.
TEST(FreeLeaseFailureTest, AFailedStartMeansTheLeaseRanOut) {
  struct Case {
    std::optional<std::string> detail;
    R reason;
    bool expired;
  };
  // Under success, HTTP 410 means expired but HTTP 500 does not, and "lease Expired" has to match
  // despite its capital letter. Empty and absent text both give false there.
  const std::vector<Case> cases{
      {"DRAXO enrollment failed (HTTP 410)", R::platformRejected, false},
      {"DRAXO enrollment failed (HTTP 410)", R::superseded, false},
      {"DRAXO enrollment failed (HTTP 410)", R::success, true},
      {"DRAXO enrollment failed (HTTP 500)", R::success, false},
      {"server said PROFILE_INVALID", R::success, true},
      {"lease Expired", R::success, true},
      {"free_unavailable", R::success, true},
      {"", R::success, false},
      {std::nullopt, R::success, false},
      {"carrier down", R::timeout, true},
      {std::nullopt, R::invalidConfig, true},
      {std::nullopt, R::unknown, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MyVPN::_isFreeLeaseEnrollmentExpired(c.detail, c.reason), c.expired) << c.detail.value_or("<none>");
  }
}

// The active service is asked first and the last attempt second. An id counts only if it names a
// free session, so "free:saved" and the paid "svc-1" are both passed over.
TEST_F(FreeLeaseTest, TheLatestFreeSessionSkipsTheSavedConfiguration) {
  EXPECT_EQ(MyVPN::latestFreeSessionId(), std::nullopt);
  MyVPN::state().activeServiceId = "free:saved";
  MyVPN::state().lastAttempt._lastAttemptServiceId = "svc-1";
  EXPECT_EQ(MyVPN::latestFreeSessionId(), std::nullopt);
  MyVPN::state().lastAttempt._lastAttemptServiceId = "free:s2";
  EXPECT_EQ(MyVPN::latestFreeSessionId(), "free:s2");
  // Both places now hold a usable id, and the active "free:s1" wins over the attempted "free:s2".
  MyVPN::state().activeServiceId = "free:s1";
  EXPECT_EQ(MyVPN::latestFreeSessionId(), "free:s1");
}

// Split tunneling overrides the selected protocol with korvelDraxo. Without a service, or with one
// that does not split, the selection comes back unchanged.
TEST_F(FreeLeaseTest, TheCheckedKind) {
  EXPECT_EQ(MyVPN::connectionCheckProtocol(nullptr, T::wireguard), T::wireguard);
  const ActiveServicePtr split = service(R"({"id":"svc-1","split_tunneling":true})");
  EXPECT_EQ(MyVPN::connectionCheckProtocol(split.get(), T::wireguard), T::korvelDraxo);
  const ActiveServicePtr plain = service(R"({"id":"svc-2"})");
  EXPECT_EQ(MyVPN::connectionCheckProtocol(plain.get(), T::vless), T::vless);
}

class ConnectionCheckTest : public FreeLeaseTest {
 protected:
  // Builds an attempt that matches in every respect the tests vary, so each test can spoil one
  // condition and know that this one caused the refusal.
  ConnectionCheckTest() {
    // Signing in has to come first: the scope and the account revision recorded below must be
    // those of owner-1.
    signIn("owner-1");
    MyVPN::state().lastAttempt._lastAttemptResult = ConnectResult{R::timeout, "DRAXO_START_TIMEOUT"};
    MyVPN::state().lastAttempt._lastAttemptServiceId = "free:s1";
    MyVPN::state().lastAttempt._lastAttemptProtocol = T::korvelDraxo;
    MyVPN::state().lastAttempt._lastAttemptScope = testing::captureScopeForTest();
    MyVPN::state().lastAttempt._lastAttemptRevision = MyVPN::state().intentRevision;
    // The attempt's age starts at zero here, so a later clock.advance(599s) makes it exactly 599
    // seconds old.
    MyVPN::state().lastAttempt._lastAttemptAt = clock.wallNow();
    MyVPN::state().lastAttempt._lastAttemptAccountRevision = MyAPI::accountRevision().value();
    MyVPN::state().lastAttempt._lastAttemptFailureCode = "DRAXO_START_TIMEOUT";
    MyVPN::state().lastAttempt._lastAttemptId = "attempt-1";
    MyVPN::state()._selectedProtocol = T::korvelDraxo;
  }
};

TEST_F(ConnectionCheckTest, TheLastAttemptBelongsToTheSameServiceKindAccountAndIntent) {
  EXPECT_TRUE(MyVPN::connectionCheckResultFor("free:s1", T::korvelDraxo));
  // Free sessions are interchangeable for this match, whereas a paid id, an empty id or another
  // protocol is not.
  EXPECT_TRUE(MyVPN::connectionCheckResultFor("free:other", T::korvelDraxo)) << "any two free sessions";
  EXPECT_FALSE(MyVPN::connectionCheckResultFor("svc-1", T::korvelDraxo));
  EXPECT_FALSE(MyVPN::connectionCheckResultFor("", T::korvelDraxo));
  EXPECT_FALSE(MyVPN::connectionCheckResultFor("free:s1", T::wireguard));
  ++MyVPN::state().intentRevision;
  EXPECT_FALSE(MyVPN::connectionCheckResultFor("free:s1", T::korvelDraxo)) << "a connect or stop since";
  // Taking the revision back makes the attempt match again, so the next refusal can only come from
  // the account change.
  --MyVPN::state().intentRevision;
  signIn("owner-2");
  EXPECT_FALSE(MyVPN::connectionCheckResultFor("free:s1", T::korvelDraxo)) << "another account";
}

// The two readers treat the same age differently. At 599 seconds the check still accepts the
// attempt; at 600 it refuses, while the assistant still gets it; at 601 the assistant gets nothing
// either.
TEST_F(ConnectionCheckTest, AnAttempt600sOldStillReachesTheAssistantButNotTheCheck) {
  clock.advance(599s);
  EXPECT_TRUE(MyVPN::connectionCheckResultFor("free:s1", T::korvelDraxo));
  clock.advance(1s);
  EXPECT_FALSE(MyVPN::connectionCheckResultFor("free:s1", T::korvelDraxo));
  const std::map<std::string, std::string> context = MyVPN::zelLocalFailureContext("disconnected");
  EXPECT_EQ(context,
            (std::map<std::string, std::string>{
                {"error_code", "DRAXO_START_TIMEOUT"}, {"attempt_id", "attempt-1"}, {"service_id", "free:s1"}}));
  clock.advance(1s);
  EXPECT_TRUE(MyVPN::zelLocalFailureContext("disconnected").empty());
}

TEST_F(ConnectionCheckTest, TheAssistantGetsNothingWhileConnectedOrForAnotherKindOrAccount) {
  EXPECT_TRUE(MyVPN::zelLocalFailureContext("connected").empty());
  MyVPN::state()._selectedProtocol = T::wireguard;
  EXPECT_TRUE(MyVPN::zelLocalFailureContext("disconnected").empty());
  // The matching protocol is restored before the account changes; otherwise the last expectation
  // would hold for the wrong reason.
  MyVPN::state()._selectedProtocol = T::korvelDraxo;
  signIn("owner-2");
  EXPECT_TRUE(MyVPN::zelLocalFailureContext("disconnected").empty());
}

}  // namespace
}  // namespace korvel::app
