// Login approval and device links against the local HTTPS backend over real TLS: a
// signed-out device starts a link and polls it; the account's other device (requests made
// here with its own bearer, outside this device's session) reads and decides it. The
// backend's links live on a virtual clock, so their lifetime runs out when the test says.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/account/device_secret.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/login_approval/login_approval_start.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace http = toolkit::http;
using json::Json;
using namespace std::chrono_literals;

// Plays both devices in one process. MyAPI is the new, signed-out device, with its tokens kept
// through store; the approving device is no more than the bearer in approver, which a test must
// fill from otherDeviceToken before it calls otherDevice or decide. Both talk to the same backend,
// whose time moves only when a test advances backendClock.
class LoginApprovalTlsTest : public testing::SignedInTlsTest {
 protected:
  void configure(backend::BackendSettings& settings) override { settings.clock = &backendClock; }

  void SetUp() override {
    SignedInTlsTest::SetUp();
    // Without an active base set-up there is nothing to sign out of, so the session hook stays
    // untouched.
    if (!active) return;
    // The new device: signed out, with its session store.
    MyAPI::_clearTokensForAccountChange();
    MyAPI::hooks().session = &store;
  }

  // Drives the executor through pump until the future is done. The check is an EXPECT because
  // gtest's ASSERT macros return nothing and so cannot stand in a function that returns a value.
  template <class T>
  T done(toolkit::async::Future<T> f) {
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  // Starts with the fixture's secret, the same one poll sends; the backend hands the tokens only
  // to a poll that knows the secret of the start.
  std::optional<DeviceLinkStart> start(const AuthenticationAttempt& attempt, const std::string& email) {
    return done(startLoginApproval(attempt, "Windows PC", email, secret));
  }
  std::string poll(const AuthenticationAttempt& attempt, const DeviceLinkStart& link) {
    return done(MyAPI::pollDeviceLink(attempt, link.linkId, secret));
  }

  // A session of the test account on the other device.
  std::string otherDeviceToken() {
    // The session is written straight into the backend's state, under its lock, so MyAPI makes no
    // request and its accessToken stays unset. The lock must be held as long as the directory is
    // used.
    auto lock = backend::lockState(server->serviceApi().state());
    backend::AccountDirectory accounts(server->serviceApi().state(), lock, server->settings());
    return accounts.issueSession(server->settings().testAccountClientId, "password", "Phone").accessToken;
  }
  // True only for a session that is listed and not revoked; an unknown token gives false.
  bool liveSession(const std::string& access) {
    auto lock = backend::lockState(server->serviceApi().state());
    backend::AccountDirectory accounts(server->serviceApi().state(), lock, server->settings());
    for (const Json& session : accounts.sessions()) {
      if (session.value("access_token", "") == access) return !session.value("revoked", false);
    }
    return false;
  }

  // A request of the other device: its bearer, every status an answer.
  http::Response otherDevice(const std::string& method, const std::string& route, Json body = Json()) {
    // Fresh options instead of those of MyAPI, so the request carries the approver's bearer and
    // nothing of this device's session.
    http::Options options;
    options.headers.set("Authorization", "Bearer " + approver);
    // Accepting every status keeps a refusal readable: the 409 of a blocked request comes back as
    // a response the test can check, not as a failed future.
    options.validateStatus = [](int) { return true; };
    const std::string url = ApiEndpoint::current() + route;
    if (method == "GET") return done(MyAPI::_http().get(url, options));
    return done(MyAPI::_http().post(url, std::move(body), options));
  }
  // For decisions the backend should accept, since it expects a 200. Refusals are sent through
  // otherDevice directly.
  void decide(const std::string& code, Json decision) {
    decision["code"] = code;
    const http::Response answer = otherDevice("POST", "/device-link/approve", decision);
    EXPECT_EQ(answer.statusCode, 200) << answer.data.dump();
  }

  time::VirtualClock backendClock;
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  // Declared after storage and files because members are built in declaration order and the store
  // is given both.
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
  // gtest builds a new fixture object for each test, so each test has its own secret, fixed for
  // all its starts and polls.
  const std::string secret = newDeviceSecret();
  std::string approver;
};

TEST_F(LoginApprovalTlsTest, AnApprovedRequestSignsTheNewDeviceInToANewSession) {
  approver = otherDeviceToken();
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  // The blanks around the address make the start depend on the trim in loginApprovalStartBody.
  const std::optional<DeviceLinkStart> link = start(attempt, "  " + server->settings().testAccountEmail + " ");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->expiresIn, 120s);
  EXPECT_EQ(link->interval, 2s);
  ASSERT_FALSE(link->matchCode.empty()) << "the start always asks for number matching";
  const std::optional<backend::ReceivedRequest> sent = server->lastRequest("POST", "/login-approval/start");
  ASSERT_TRUE(sent);
  // The device is signed out, so the start must go out without a bearer.
  EXPECT_EQ(sent->header("Authorization"), "");
  EXPECT_EQ(Json::parse(sent->body)["number_match"], true);

  // A poll before the decision reports the wait and must leave the device signed out.
  EXPECT_EQ(poll(attempt, *link), "pending");
  EXPECT_FALSE(MyAPI::accessToken);

  // The other device finds the request and picks the number this device shows.
  const http::Response pending = otherDevice("GET", "/login-approval/pending");
  // An ASSERT, because the next line reads element 0.
  ASSERT_EQ(pending.data["data"]["requests"].size(), 1u);
  EXPECT_EQ(pending.data["data"]["requests"][0]["code"], link->userCode);
  decide(link->userCode, {{"deny", false}, {"match_code", link->matchCode}});

  EXPECT_EQ(poll(attempt, *link), "approved");
  ASSERT_TRUE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), server->settings().testAccountClientId);
  // The device gets a token of its own, not a copy of the approver's.
  EXPECT_NE(*MyAPI::accessToken, approver);
  EXPECT_TRUE(liveSession(*MyAPI::accessToken)) << "a new session of the directory";
  // Adopting the tokens also writes them through the session store, so the stored text must equal
  // the one in memory.
  EXPECT_EQ(storage->stored("access_token"), MyAPI::accessToken);
  EXPECT_TRUE(MyAPI::currentRefreshToken);
}

// The ways a request can end without a sign-in: refused by the other device, answered with a wrong
// number, or left until its time is over.
enum class End { deny, wrongNumber, expire };

// One run of the parameterised test: how the request ends and the status later polls must report.
// gtest finds PrintTo through the argument's type and prints the name instead of raw bytes.
struct EndCase {
  const char* name;
  End end;
  const char* status;
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class LoginApprovalEndTlsTest : public LoginApprovalTlsTest, public ::testing::WithParamInterface<EndCase> {};

// Polls twice, a second apart, to show that the end is final: the second poll must repeat the
// status of the first, with no token in memory or in storage.
TEST_P(LoginApprovalEndTlsTest, AnEndedRequestStaysEndedAndSignsNobodyIn) {
  approver = otherDeviceToken();
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  const std::optional<DeviceLinkStart> link = start(attempt, server->settings().testAccountEmail);
  ASSERT_TRUE(link);
  switch (GetParam().end) {
    case End::deny: decide(link->userCode, {{"deny", true}}); break;
    case End::wrongNumber: {
      // Always differs from the real number: "10" is sent unless the request shows "10" itself,
      // and then "11".
      const std::string wrong = link->matchCode == "10" ? "11" : "10";
      // Sent without decide, which would fail the test on any answer but 200.
      const http::Response refused = otherDevice("POST", "/device-link/approve",
                                                 {{"code", link->userCode}, {"deny", false}, {"match_code", wrong}});
      EXPECT_EQ(refused.data["error_code"], "match_mismatch");
      // Guessing again with the right number does not help: the request is blocked.
      const http::Response again = otherDevice("POST", "/device-link/approve",
                                               {{"code", link->userCode}, {"deny", false}, {"match_code", link->matchCode}});
      EXPECT_EQ(again.statusCode, 409);
      break;
    }
    // The link lives 120 s, so 121 s is the first whole second past its end; at exactly 120 s it
    // still waits, as the test below shows.
    case End::expire: backendClock.advance(121s); break;
  }
  EXPECT_EQ(poll(attempt, *link), GetParam().status);
  backendClock.advance(1s);
  EXPECT_EQ(poll(attempt, *link), GetParam().status);
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_FALSE(storage->stored("access_token"));
}

// The last argument names each run after its case, such as Denied, in place of an index. gtest
// accepts only letters, digits and underscores there, so a new case name must keep to these.
INSTANTIATE_TEST_SUITE_P(Cases, LoginApprovalEndTlsTest,
                         ::testing::Values(EndCase{"Denied", End::deny, "denied"},
                                           EndCase{"WrongNumber", End::wrongNumber, "denied"},
                                           EndCase{"Expired", End::expire, "expired"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginApprovalTlsTest, ALinkIsStillWaitingJustBeforeItsTime) {
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  const std::optional<DeviceLinkStart> link = start(attempt, server->settings().testAccountEmail);
  ASSERT_TRUE(link);
  // The upper edge of the lifetime: 120 s after the start still counts as waiting.
  backendClock.advance(120s);
  EXPECT_EQ(poll(attempt, *link), "pending");
}

TEST_F(LoginApprovalTlsTest, OnlyTheDeviceWithTheSecretCollectsTheTokens) {
  approver = otherDeviceToken();
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  const std::optional<DeviceLinkStart> link = start(attempt, server->settings().testAccountEmail);
  ASSERT_TRUE(link);
  decide(link->userCode, {{"deny", false}, {"match_code", link->matchCode}});
  // A different secret for an approved link gets "error" and no tokens. The poll after it still
  // succeeds, so the failed try neither uses up the approval nor ends the link.
  EXPECT_EQ(done(MyAPI::pollDeviceLink(attempt, link->linkId, newDeviceSecret())), "error");
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_EQ(poll(attempt, *link), "approved");
}

TEST_F(LoginApprovalTlsTest, AnApprovalForAnAttemptThatWasSupersededIsNotAdopted) {
  approver = otherDeviceToken();
  const AuthenticationAttempt first = MyAPI::beginAuthenticationAttempt();
  const std::optional<DeviceLinkStart> link = start(first, server->settings().testAccountEmail);
  ASSERT_TRUE(link);
  decide(link->userCode, {{"deny", false}, {"match_code", link->matchCode}});
  // Beginning a second attempt makes the first one stale, although its link is already approved.
  const AuthenticationAttempt second = MyAPI::beginAuthenticationAttempt();  // sent again
  // Counted before the stale poll, so an equal count afterwards proves that "error" was decided on
  // the device without a request.
  const std::size_t polls = server->requestCount("POST", "/device-link/poll");
  EXPECT_EQ(poll(first, *link), "error");
  EXPECT_EQ(server->requestCount("POST", "/device-link/poll"), polls) << "a stale attempt sends nothing";
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_TRUE(second.isCurrent());
}

TEST_F(LoginApprovalTlsTest, AStartForAnUnknownAddressOrARefusedStartGivesNone) {
  EXPECT_FALSE(start(MyAPI::beginAuthenticationAttempt(), "nobody@korvel.test"));
  // Set only after the first start, so that one fails because of its address and the second, with
  // a known address, because of the 503.
  server->setFault("POST", "/login-approval/start", backend::RouteFault{.status = 503});
  EXPECT_FALSE(start(MyAPI::beginAuthenticationAttempt(), server->settings().testAccountEmail));
}

// This link names no account at its start: it takes the account of the device that approves it. It
// asks for no number either, so matchCode is empty and the decision below carries none.
TEST_F(LoginApprovalTlsTest, AQrDeviceLinkApprovedByTheOtherDeviceSignsInToItsAccount) {
  approver = otherDeviceToken();
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  const std::optional<DeviceLinkStart> link = done(MyAPI::startDeviceLink(attempt, "Windows PC", secret));
  ASSERT_TRUE(link);
  // The address to show as a QR code must contain the user code, which is what the other device
  // looks the link up by.
  EXPECT_NE(link->verifyUrl.find("/link?code=" + link->userCode), std::string::npos);
  EXPECT_TRUE(link->matchCode.empty());
  EXPECT_EQ(poll(attempt, *link), "pending");

  const http::Response info = otherDevice("GET", "/device-link/info?code=" + link->userCode);
  EXPECT_EQ(info.data["data"]["kind"], "device");
  EXPECT_EQ(info.data["data"]["match_required"], false);
  decide(link->userCode, {{"deny", false}});

  EXPECT_EQ(poll(attempt, *link), "approved");
  EXPECT_EQ(MyAPI::_accessTokenOwner(MyAPI::accessToken), server->settings().testAccountClientId);
  // Signing in uses the attempt up, which is how a caller can tell that it was adopted.
  EXPECT_TRUE(attempt.completed());
}

}  // namespace
}  // namespace korvel::app
