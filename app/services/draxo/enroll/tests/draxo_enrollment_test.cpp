// Enrollment on virtual time over a scripted transport: the challenge answer's checks, the
// signature the device sends, the recovery pre-enrollment's bound and the verdicts on
// failures.

#include <gtest/gtest.h>

#include <string>

#include "app/services/api/tests/account_test_world.h"
#include "app/services/draxo/backend/draxo_request_errors.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/enroll/draxo_enrollment_errors.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using http::FakeReply;
using json::Json;
using toolkit::async::Future;

const std::string kService = "1001";

// Signs an account in on the virtual clock and gives the enrollment an in-memory key storage, so a
// test only scripts the backend's replies and advances time.
class DraxoEnrollmentTest : public testing::AccountTestWorld {
 protected:
  // The enrollment is reset before it is configured, because the reset also forgets the context.
  DraxoEnrollmentTest() {
    TokenRefresh::reset();
    TokenRefresh::setContext({.session = &store, .clock = &clock});
    DraxoVPNProtocol::configure({.messenger = nullptr, .clock = &clock});
    DraxoIdentityStore::configure({.storage = keys});
    DraxoEnrollment::reset();
    DraxoEnrollment::configure({.clock = &clock});
    // The token expires one hour ahead on the test's own clock, far beyond the few seconds the
    // tests advance.
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>((clock.wallNow() + 1h).time_since_epoch());
    signIn(jwt(Json{{"client_id", "1001"}, {"exp", exp.count()}}), "rt-1");
  }
  // The enrollment and the token refresh were given pointers to this fixture's clock and session
  // store, so their contexts are dropped before the next test builds its own.
  ~DraxoEnrollmentTest() override {
    DraxoEnrollment::reset();
    TokenRefresh::reset();
  }

  static std::string path(const std::string& action) { return url("/services/" + kService + "/draxo/" + action); }
  // Starts from an answer the enrollment accepts, with the expiry five minutes ahead in virtual
  // time, and lets `members` override single fields. A null member stays in the answer as null,
  // which is a different case from a member left out.
  Json challengeReply(Json members) {
    Json data = {{"challenge", std::string(DraxoEnrollment::kChallengeContext) + "test-challenge"},
                 {"challenge_id", "ch-1"},
                 {"expires_at", time::formatIso8601(clock.wallNow() + 5min)}};
    // A member given as "<absent>" is left out.
    for (auto& [k, v] : members.items()) {
      if (v == "<absent>") {
        data.erase(k);
      } else {
        data[k] = v;
      }
    }
    return data;
  }
  // A future that is still pending also gives "no failure", so an enrollment that hangs fails the
  // text comparison instead of passing unnoticed.
  std::string failureText(const Future<std::string>& f) {
    return f.hasError() ? toolkit::async::describe(f.error()) : "no failure";
  }

  // The initializer runs before the constructor's body, so the storage already exists when the
  // identity store is configured with it.
  std::shared_ptr<plugins::FakeSecureStorage> keys = std::make_shared<plugins::FakeSecureStorage>(executor);
};

// `members` holds only what differs from the usable answer of `challengeReply`.
struct ChallengeCase {
  const char* name;
  Json members;
};

// The parameter is an index into `challengeCases()`; the case's name reaches the output through
// SCOPED_TRACE.
class DraxoChallengeShapeTest : public DraxoEnrollmentTest, public ::testing::WithParamInterface<int> {};

// Each case spoils one member and leaves the others usable, so the failure can be put down to that
// member. The first is one character over kMaxChallengeChars. It and the empty challenge also lack
// the enrolment context, yet the test expects the invalid-challenge text for them, which pins the
// shape checks ahead of the context check.
std::vector<ChallengeCase> challengeCases() {
  return {
      {"challenge of 4097 characters", Json{{"challenge", std::string(4097, 'c')}}},
      {"empty challenge", Json{{"challenge", ""}}},
      {"challenge not a text", Json{{"challenge", 7}}},
      {"empty challenge id", Json{{"challenge_id", ""}}},
      {"expiry that is no date", Json{{"expires_at", "tomorrow"}}},
      {"expiry not a text", Json{{"expires_at", nullptr}}},
      {"no expiry", Json{{"expires_at", "<absent>"}}},
      {"no challenge id", Json{{"challenge_id", "<absent>"}}},
  };
}

TEST_P(DraxoChallengeShapeTest, AnUnusableChallengeAnswerEndsTheEnrollmentBeforeAnySignature) {
  const ChallengeCase c = challengeCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  fake->on("POST", path("challenge"), success(challengeReply(c.members)));

  Future<std::string> f = settle(DraxoEnrollment::_enrollShared(kService));

  EXPECT_EQ(failureText(f), "FormatException: DRAXO invalid enrollment challenge");
  // No request to the enroll step means that no signature was sent.
  EXPECT_EQ(fake->requestCount("POST", path("enroll")), 0u);
}

// The range follows the list's size: eight cases give the indices 0 to 7, and a case added to the
// list runs without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, DraxoChallengeShapeTest,
                         ::testing::Range(0, static_cast<int>(challengeCases().size())));

// The device key is the tunnel's SSH key too: it signs nothing but an enrolment challenge.
TEST_F(DraxoEnrollmentTest, AChallengeWithoutTheEnrollmentContextIsNeverSigned) {
  const std::string context(DraxoEnrollment::kChallengeContext);
  struct Case {
    const char* name;
    std::string challenge;
  };
  // Near misses of the prefix rule: the context starting at index 1, in another case, or cut
  // before its colon ("korvel-draxo-enroll-v1abc"). The SSH text needs its explicit length of 14,
  // four length bytes plus the ten of "session-id", because a string built from the bare literal
  // would end at the first zero byte.
  const std::vector<Case> cases = {
      {"no context", "sign-me-0123456789"},
      {"context inside", "x" + context + "abc"},
      {"context in capitals", "KORVEL-DRAXO-ENROLL-V1:abc"},
      {"context without its colon", context.substr(0, context.size() - 1) + "abc"},
      {"an SSH authentication request", std::string("\x00\x00\x00\x20session-id", 14) + "ssh-connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The requests of the previous case are dropped so that the counts below belong to this case
    // alone.
    fake->clearRequests();
    fake->on("POST", path("challenge"), success(challengeReply(Json{{"challenge", c.challenge}})));

    Future<std::string> f = settle(DraxoEnrollment::_enrollShared(kService));

    EXPECT_EQ(failureText(f), std::string("FormatException: ") + kForeignChallenge);
    // Exactly one request shows that the refusal is not followed by a second try for a better
    // challenge.
    EXPECT_EQ(fake->requestCount("POST", path("challenge")), 1u);
    EXPECT_EQ(fake->requestCount("POST", path("enroll")), 0u) << "no signature left the device";
  }
}

TEST_F(DraxoEnrollmentTest, AChallengeOf4096CharactersIsSignedExactlyAsReceived) {
  // Characters outside ASCII: the signature covers the UTF-8 bytes, nothing added.
  std::string text(DraxoEnrollment::kChallengeContext);
  // Each of these characters takes two bytes. With the 23 of the context and 2025 of 'z' the text
  // has 4096 characters but 6144 bytes, so a limit counted in bytes would refuse it.
  for (int i = 0; i < 2048; ++i) text += "\xC3\xA9";        // 2048 characters...
  text += std::string(2048 - DraxoEnrollment::kChallengeContext.size(), 'z');  // ...4096 in all
  fake->on("POST", path("challenge"), success(challengeReply(Json{{"challenge", text}, {"challenge_id", "ch-42"}})));
  // The refusal ends the exchange after the signature has been sent, so the test needs no signed
  // profile envelope.
  fake->on("POST", path("enroll"), FakeReply::json(409, Json{{"status", "error"}, {"message", "DRAXO node is not ready"}}));

  Future<std::string> f = settle(DraxoEnrollment::_enrollShared(kService));

  ASSERT_TRUE(f.hasError());
  std::string challengeBody, enrollBody;
  // The bodies are picked by URL, because the test needs the public key from the first step and
  // the signature from the second.
  for (const auto& r : fake->requests()) {
    if (r.url == path("challenge")) challengeBody = r.body;
    if (r.url == path("enroll")) enrollBody = r.body;
  }
  const Json sentChallenge = json::parse(challengeBody).value();
  const Json sentEnroll = json::parse(enrollBody).value();
  EXPECT_EQ(sentEnroll["challenge_id"], "ch-42");
  // The public key text sent with the challenge verifies the signature over the bytes.
  const std::string publicKey = sentChallenge["public_key"].get<std::string>();
  // The SSH key blob is a 4-byte length, the 11 bytes of "ssh-ed25519", another 4-byte length and
  // the 32-byte key: 51 bytes in all, with the key starting at 19.
  const auto blob = crypto::base64Decode(publicKey.substr(std::string("ssh-ed25519 ").size()));
  ASSERT_TRUE(blob && blob->size() == 51u);
  const crypto::ByteView key(blob->data() + 19, 32);
  const auto signature = crypto::base64Decode(sentEnroll["signature"].get<std::string>());
  ASSERT_TRUE(signature && signature->size() == 64u);
  // Verified against the test's own copy of the text, so a prefix, a hash or a re-encoding added
  // before signing would fail here.
  EXPECT_TRUE(crypto::ed25519Verify(key, crypto::asBytes(text), *signature));
  // The refusal's code comes first, then the general text with the reason that
  // `draxoFailureReason` gives for an answered request.
  EXPECT_EQ(DraxoEnrollment::enrollmentFailureDetail(f.error()),
            "DRAXO_NODE_NOT_READY: DRAXO enrollment failed: server refused it (HTTP 409)");
}

TEST_F(DraxoEnrollmentTest, ARecoveryPreEnrollmentGivesUpAfterFourSecondsWhileTheEnrollmentGoesOn) {
  // Six seconds lie beyond kRecoveryBound, which is four, so the bound runs out while the
  // challenge is still awaited.
  fake->on("POST", path("challenge"), success(challengeReply(Json::object())).after(6s));
  fake->on("POST", path("enroll"), FakeReply::json(409, Json{{"status", "error"}, {"message", "Service is not active"}}));

  Future<bool> recovery = DraxoEnrollment::preEnrollReplacing(kService);
  executor.advance(4s);
  // The extra millisecond moves the clock past the bound, so the check does not depend on what
  // happens exactly at four seconds.
  executor.advance(1ms);

  ASSERT_TRUE(recovery.isReady());
  EXPECT_FALSE(recovery.value());
  EXPECT_TRUE(logs.containsFragment("DRAXO recovery pre-enroll failed: timed out"));
  // The enrollment itself was not cancelled: it still reaches the enroll step.
  executor.advance(3s);
  EXPECT_EQ(fake->requestCount("POST", path("enroll")), 1u);
}

TEST_F(DraxoEnrollmentTest, AnEnrollmentWhoseServiceRevisionChangedMeanwhileIsSupersededAndStoresNothing) {
  int stores = 0;
  std::int64_t revision = 0;
  // With its template arguments spelled out, `make_pair` takes rvalues, hence the temporary made
  // from `revision`. The lambda reads the variable by reference, so the later assignment is seen
  // at the next ownership check.
  DraxoEnrollment::configure({.revisionFor = [&](const std::string&, const std::string&) {
                                return std::make_pair<std::int64_t, std::int64_t>(0, std::int64_t{revision});
                              },
                              .storeProfile = [&](const std::string&, const std::string&, const std::string&) {
                                ++stores;
                                return toolkit::async::makeReadyFuture();
                              },
                              .clock = &clock});
  // The delay of one second leaves room to change the revision at 500 ms, while the enrollment
  // waits for this reply.
  fake->on("POST", path("challenge"), success(challengeReply(Json::object())).after(1s));

  Future<std::string> f = DraxoEnrollment::_enrollShared(kService);
  executor.advance(500ms);
  revision = 5;  // the cached profile was invalidated by someone else
  settle(f);

  // The request channel's own check after the reply sees it first.
  EXPECT_EQ(failureText(f), "StateError: DRAXO request superseded");
  EXPECT_EQ(fake->requestCount("POST", path("enroll")), 0u);
  EXPECT_EQ(stores, 0);
}

TEST_F(DraxoEnrollmentTest, AConfirmationThatAnswersNoEndsTheEnrollmentBeforeTheKeyIsUsed) {
  // No reply is scripted: the empty request list below shows that the confirmation is asked before
  // even the challenge is fetched.
  Future<std::string> f = settle(DraxoEnrollment::_enrollShared(
      kService, {.confirm = [] { return toolkit::async::makeReadyFuture(false); }}));

  EXPECT_EQ(failureText(f), "StateError: Native authorization unconfirmed");
  EXPECT_TRUE(fake->requests().empty());
}

TEST_F(DraxoEnrollmentTest, EnrollmentDescriptorsAreRecognisedUpTo4096Characters) {
  // Pads the descriptor to exactly `length` characters, closing quote and brace included. The
  // subtraction is unsigned, so `length` must not be smaller than the unpadded text.
  const auto descriptor = [](std::size_t length) {
    std::string text = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true,"pad":")";
    const std::string tail = "\"}";
    text += std::string(length - text.size() - tail.size(), 'p');
    return text + tail;
  };
  EXPECT_TRUE(DraxoEnrollment::isEnrollmentDescriptor(descriptor(4096)));
  EXPECT_FALSE(DraxoEnrollment::isEnrollmentDescriptor(descriptor(4097)));
  EXPECT_FALSE(DraxoEnrollment::isEnrollmentDescriptor(std::nullopt));
  // The protocol name alone is not enough: this text is short and valid JSON but lacks the schema
  // version and the enrollment flag.
  EXPECT_FALSE(DraxoEnrollment::isEnrollmentDescriptor(R"({"protocol":"korvel-draxo"})"));
}

// `offlineWithPolicy` is the verdict expected under the offline-first policy; without it the test
// expects the value of `unanswered`.
struct VerdictCase {
  const char* name;
  std::exception_ptr error;
  bool unanswered;
  bool refusedFinally;
  bool offlineWithPolicy;
};

// Builds the failure of an answered request whose body is already parsed, so `data` is filled and
// the flag set, while the raw body stays empty.
http::HttpException answered(int status, Json body) {
  http::Response r;
  r.statusCode = status;
  r.data = std::move(body);
  r.decodedAsJson = true;
  return http::HttpException::badStatus(std::move(r));
}

TEST_F(DraxoEnrollmentTest, FailureVerdictsDecideWhetherAnOfflineStartMayFollow) {
  // The "revoked" code is final with 403 but not with 429, so the status counts as well as the
  // code. The reason may also sit nested under "data", as in the 404 case. An ended session is
  // neither unanswered nor final and may go offline only under the policy, whereas a superseded
  // enrollment may not even then.
  const std::vector<VerdictCase> cases = {
      {"unusable answer", std::make_exception_ptr(DraxoFormatException("DRAXO response")), true, false, true},
      {"no answer", std::make_exception_ptr(http::HttpException::transport(http::FailureKind::receiveTimeout, nullptr, {})),
       true, false, true},
      {"refresh unreachable", std::make_exception_ptr(SessionRefreshFailed(RefreshOutcome::unreachable)), true, false,
       true},
      {"session ended", std::make_exception_ptr(SessionRefreshFailed(RefreshOutcome::sessionEnded)), false, false, true},
      {"service revoked", std::make_exception_ptr(answered(403, Json{{"error_code", "revoked"}})), false, true, false},
      {"service gone", std::make_exception_ptr(answered(404, Json{{"data", {{"reason", "not_found"}}}})), false, true,
       false},
      {"rate limited", std::make_exception_ptr(answered(429, Json{{"error_code", "revoked"}})), false, false, true},
      {"company key", std::make_exception_ptr(CorporateDeviceKeyRevoked()), false, true, false},
      {"superseded", std::make_exception_ptr(toolkit::async::StateError("Enrollment ownership changed")), false, false,
       false},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DraxoEnrollment::enrollmentUnanswered(c.error), c.unanswered);
    EXPECT_EQ(DraxoEnrollment::enrollmentRefusedFinally(c.error), c.refusedFinally);
    DraxoEnrollment::configure({.offlineFirst = [] { return true; }, .clock = &clock});
    EXPECT_EQ(DraxoEnrollment::enrollmentAllowsOffline(c.error), c.offlineWithPolicy);
    DraxoEnrollment::configure({.offlineFirst = [] { return false; }, .clock = &clock});
    // With the policy off, only a failure without a usable answer still permits an offline start.
    EXPECT_EQ(DraxoEnrollment::enrollmentAllowsOffline(c.error), c.unanswered);
  }
}

}  // namespace
}  // namespace korvel::app
