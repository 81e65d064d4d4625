/*
 * Tests the parts of MyAPI around its requests: identity headers, the health check, reading token
 * claims, turning failures into texts for users, and the life of a sign-in attempt. MyAPI,
 * ClientIdentity and ApiEndpoint hold static state, so the fixture resets them around each test
 * and plugs in a fake adapter and a clock that tests move by hand. Its translate hook puts the key
 * in angle brackets: an expected "<key>" shows that the text was translated, and a bare text that
 * it was passed through.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/exceptions.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using toolkit::async::Future;

const std::string kPrimary = "https://api.korvelvpn.test/api";

// Builds a token in the shape of a JWT: the claims as unpadded base64url between a dummy header
// and a dummy signature. With parts = 2 the signature is left out, giving "h.<claims>". Since "h"
// and "s" mean nothing, the readers under test can rely on the middle part alone.
std::string token(const json::Json& claims, int parts = 3) {
  const std::string body = claims.dump();
  std::string t = "h." + crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()),
                                                               body.size()),
                                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
  if (parts == 3) t += ".s";
  return t;
}

class MyApiTest : public testing::AppLoopTest {
 protected:
  MyApiTest() {
    // Static state outlives a test, so it is cleared before this one's hooks go in.
    MyAPI::reset();
    ClientIdentity::reset();
    // Members are initialised before the constructor body runs, so fake is ready here although it
    // is declared further down.
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    // The hook gets a plain pointer to the fixture's clock, which is good only as long as the
    // fixture lives.
    MyAPI::hooks().clock = &clock;
    // The default answer; tests that need another register their own for the same URL.
    fake->on("GET", kPrimary + "/health", http::FakeReply::json(200, json::Json{{"status", "success"}}));
  }
  // The body runs while the members still exist, so the static classes are reset before fake and
  // scope are destroyed.
  ~MyApiTest() override {
    MyAPI::reset();
    ClientIdentity::reset();
    ApiEndpoint::setContext({});
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(MyApiTest, IdentityHeadersGoOnTheClientAndTheSharedOptionsOnceLoaded) {
  ClientIdentity::setPackageInfoSource([] { return toolkit::async::makeReadyFuture(PackageInfo{"2.4.0", "118"}); });
  // The load has to finish before the identity is applied, or there would be no version to put in
  // the headers. Version 2.4.0 and build 118 are joined as "2.4.0+118".
  await(ClientIdentity::load());
  MyAPI::applyClientIdentity();
  const http::Headers& shared = MyAPI::_options().headers;
  EXPECT_EQ(shared.value("X-Client-Version"), "2.4.0+118");
  EXPECT_EQ(shared.value("X-Client-Install"), "setup");
  EXPECT_EQ(shared.value("X-Device-Name"), "Windows PC");
  EXPECT_EQ(shared.value("X-Client-Features"), "split_block,store_promo_v1");
  EXPECT_EQ(shared.value("Content-Type"), "application/json");

  // Sends a real request through the fake, to show that the headers reach the wire and not just
  // the options.
  EXPECT_TRUE(await(MyAPI::healthCheck()).isSuccess());
  const http::FakeRequest& sent = fake->requests().back();
  EXPECT_EQ(sent.url, kPrimary + "/health");
  EXPECT_EQ(sent.headers.value("X-Client-Platform"), "windows");
  EXPECT_EQ(sent.headers.value("X-Client-Version"), "2.4.0+118");
}

TEST_F(MyApiTest, AFailedIdentityLoadIsNotRetriedAndLeavesItsHeadersOut) {
  // Has to exist before the load, or the line logged there would be missed.
  log::ScopedLogCapture logs;
  int calls = 0;
  ClientIdentity::setPackageInfoSource([&calls] {
    ++calls;
    return toolkit::async::makeFailedFuture<PackageInfo>(
        std::make_exception_ptr(toolkit::async::StateError("no package")));
  });
  await(ClientIdentity::load());
  // The second load does not ask the source again: a failure is remembered like a result. Neither
  // await throws, so callers need not guard against a failed load.
  await(ClientIdentity::load());
  EXPECT_EQ(calls, 1);
  // One debug line, its tag given to the log rather than written into the text.
  const std::vector<log::Line> lines = logs.withTag("ClientIdentity");
  // An assertion rather than an expectation, because lines[0] is read next.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].formatted(), "[ClientIdentity] unavailable: StateError: no package");
  MyAPI::applyClientIdentity();
  // The headers are absent, not empty. Device name and platform do not come from the package info,
  // so they are still sent.
  EXPECT_FALSE(MyAPI::_http().options().headers.contains("X-Client-Version"));
  EXPECT_FALSE(MyAPI::_http().options().headers.contains("X-Client-Install"));
  EXPECT_EQ(MyAPI::_http().options().headers.value("X-Device-Name"), "Windows PC");
  EXPECT_EQ(MyAPI::_http().options().headers.value("X-Client-Platform"), "windows");
}

TEST_F(MyApiTest, DeviceLabelsAreCutToEightyCharacters) {
  // Outer spaces are trimmed and the control character is dropped. The escape ends before the "t",
  // which is no hex digit, so the text is "desk", one control character, "top".
  EXPECT_EQ(ClientIdentity::deviceLabelFor("linux", std::string_view("  desk\x01top  ")), "Linux - desktop");
  EXPECT_EQ(ClientIdentity::deviceLabelFor("plan9", std::nullopt), "Device");
  // The prefix "Windows PC - " takes 13 of the 80 characters, so 67 of the 81 x's remain: the
  // limit is on the whole label, not on the host name.
  const std::string label = ClientIdentity::deviceLabelFor("windows", std::string(81, 'x'));
  EXPECT_EQ(label.size(), 80u);
  EXPECT_EQ(label.substr(0, 13), "Windows PC - ");
}

TEST_F(MyApiTest, HealthCheckFailuresBecomeTextsForUsers) {
  fake->on("GET", kPrimary + "/health", http::FakeReply::json(200, json::Json{{"status", "error"}}));
  DataOrFailure<> odd = await(MyAPI::healthCheck());
  EXPECT_FALSE(odd.isSuccess());
  // Only the first 21 characters are compared, the length of the bracketed key, because text from
  // the answer may follow it.
  EXPECT_EQ(odd.message().value_or("").substr(0, 21), "<unexpected_response>");

  fake->on("GET", kPrimary + "/health", http::FakeReply::text(500, "boom"));
  EXPECT_EQ(await(MyAPI::healthCheck()).message().value_or(""), "<500_internal_server_error_unexpected_server_error>");

  // An unexpected body of any size: the failure text (which the start-up logs) keeps its
  // first 256 bytes.
  const std::string body = "<html>" + std::string(1'000'000, 'x');
  // The body has 1,000,006 bytes, of which "<html>" and the first 250 x's are shown after the key
  // and a space.
  fake->on("GET", kPrimary + "/health", http::FakeReply::text(200, body));
  EXPECT_EQ(await(MyAPI::healthCheck()).message().value_or(""),
            "<unexpected_response> " + body.substr(0, MyAPI::kAnswerTextShown));

  // Past the answer bound the transfer fails: no body reaches a text.
  fake->on("GET", kPrimary + "/health", http::FakeReply::text(200, std::string(http::kDefaultMaxResponseBytes + 1, 'y')));
  DataOrFailure<> huge = await(MyAPI::healthCheck());
  EXPECT_FALSE(huge.isSuccess());
  EXPECT_LT(huge.message().value_or("").size(), 100u);
  // The server answered, too much: that is an unexpected answer, not a missing connection.
  EXPECT_EQ(huge.message().value_or(""), "<unexpected_response>");
  const http::HttpException* cause = http::asHttpException(huge.cause());
  // Stops the test if the cause is no HTTP failure, as the pointer is followed on the next line.
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(cause->cause(), http::FailureCause::responseTooLarge);
}

TEST_F(MyApiTest, TokenClaimsAreReadDefensively) {
  EXPECT_EQ(MyAPI::_accessTokenOwner(token({{"client_id", 42}})), "42");
  // Two parts are enough to read the owner, whereas the expiry below asks for all three.
  EXPECT_EQ(MyAPI::_accessTokenOwner(token({{"client_id", "abc"}}, 2)), "abc");
  EXPECT_EQ(MyAPI::_accessTokenOwner(std::string("not-a-token")), "");
  EXPECT_EQ(MyAPI::_accessTokenOwner(std::nullopt), "");

  EXPECT_FALSE(MyAPI::accessTokenExpiry(token({{"exp", 100}}, 2)));
  EXPECT_FALSE(MyAPI::accessTokenExpiry(token({{"exp", "100"}})));
  // The number is valid JSON but far beyond any 64-bit count of seconds, so it gives no expiry
  // instead of an overflowing conversion.
  EXPECT_FALSE(MyAPI::accessTokenExpiry(token({{"exp", 1e300}})));
  const std::int64_t now = time::toUnixMillis(clock.wallNow()) / 1000;
  MyAPI::accessToken = token({{"exp", now + 60}});
  EXPECT_TRUE(MyAPI::auth());
  EXPECT_FALSE(MyAPI::accessTokenLapsed());
  // Moves the clock by just the 60 s the token had left: it counts as lapsed once its expiry is
  // reached, with no further grace.
  clock.advance(60s);
  EXPECT_TRUE(MyAPI::accessTokenLapsed());
  MyAPI::accessToken = std::string("opaque");
  // A token whose expiry cannot be read is taken as still good, so callers must not read false as
  // proof that it is valid.
  EXPECT_FALSE(MyAPI::accessTokenLapsed());
}

struct StatusCase {
  int status;
  // Changes the 401 text: in a password check it means wrong credentials, otherwise a bad or
  // expired token.
  bool isCheckPassword;
  const char* text;
};

class StatusTextTest : public MyApiTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTextTest, StatusesMapToTheirTexts) {
  EXPECT_EQ(MyAPI::_getErrorMessage(GetParam().status, GetParam().isCheckPassword), GetParam().text);
}

// Status 0 stands for no answer at all, and -1 does not fall in with it. A status without a text
// of its own keeps its number in front, as in "403: <unknown_error>"; having a text for 503 does
// not extend to 505.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusTextTest,
    ::testing::Values(StatusCase{0, false, "<no_connection_to_korvelvpn>"},
                      StatusCase{400, false, "<400_bad_request_incorrect_or_missing_parameters>"},
                      StatusCase{401, false, "<401_unauthorized_invalid_or_expired_token>"},
                      StatusCase{401, true, "<invalid_email_or_password>"},
                      StatusCase{403, false, "403: <unknown_error>"},
                      StatusCase{-1, false, "-1: <unknown_error>"},
                      StatusCase{503, false, "<server_temporarily_unavailable>"},
                      StatusCase{505, false, "505: <unknown_error>"}));

struct MessageCase {
  std::string text;
  std::string shown;
};

class MessageTextTest : public MyApiTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageTextTest, ErrorTextsAreShownOnlyWhenShortAndUnrecognised) {
  EXPECT_EQ(MyAPI::_formatErrorMessage(GetParam().text), GetParam().shown);
}

// Known words are looked for first, in any letter case, and the length counts only when none is
// found. So 95 a's plus "TIMEOUT" is 102 characters long and still gives the time-out text, while
// 100 plain a's are shown as they are and 101 become the unknown error. "sendTimeout" has its own
// text, so it must be matched before the general word "timeout".
INSTANTIATE_TEST_SUITE_P(
    Rules, MessageTextTest,
    ::testing::Values(MessageCase{"connectTimeout after 10 s", "<connection_timeout_please_try_again>"},
                      MessageCase{"the answer took longer than 30 s", "<server_response_timeout_please_try_again>"},
                      MessageCase{"sendTimeout", "<request_timeout_please_try_again>"},
                      MessageCase{"Failed host lookup: api", "<connection_error_check_internet>"},
                      MessageCase{std::string(100, 'a'), std::string(100, 'a')},
                      MessageCase{std::string(95, 'a') + "TIMEOUT", "<connection_timeout_please_try_again>"},
                      MessageCase{std::string(95, 'a') + "CONNECTION", "<connection_error_check_internet>"},
                      MessageCase{std::string(101, 'a'), "<unknown_error_2>"}));

// A time-out made by the HTTP layer itself, once its text is all that is left of it (a
// failure's message that crossed as text), is still read as that time-out.
TEST_F(MyApiTest, TimeOutsOfTheHttpLayerAreReadAsTimeOutsFromTheirText) {
  using K = http::FailureKind;
  struct Case {
    K kind;
    const char* shown;
  };
  const Case cases[] = {{K::connectTimeout, "<connection_timeout_please_try_again>"},
                        {K::receiveTimeout, "<server_response_timeout_please_try_again>"},
                        {K::sendTimeout, "<request_timeout_please_try_again>"}};
  for (const Case& c : cases) {
    // As the adapter fails a transfer whose timer ran out: no cause beneath, its own words.
    const http::HttpException failure =
        http::HttpException::transport(c.kind, nullptr, http::TransportError{.message = "time-out after 10000 ms"});
    // The three failures carry the same words of their own, so only what message() adds for the
    // kind can tell them apart.
    EXPECT_EQ(MyAPI::_formatErrorMessage(failure.message()), c.shown) << failure.message();
    EXPECT_EQ(MyAPI::formatErrorForUser(std::make_exception_ptr(std::runtime_error(failure.message()))), c.shown)
        << failure.message();
  }
}

TEST_F(MyApiTest, FailuresOfTheClientBecomeTextsForUsers) {
  using K = http::FailureKind;
  using C = http::FailureCause;
  auto text = [](K kind, C cause, int osError = 0) {
    return MyAPI::formatErrorForUser(std::make_exception_ptr(
        http::HttpException::transport(kind, nullptr, http::TransportError{.cause = cause, .osError = osError})));
  };
  EXPECT_EQ(text(K::connectionError, C::hostLookup), "<network_host_lookup_failed>");
  // The osError value decides here: with the same kind and cause, 111 gives the "filtered" text
  // and 101, further down, the plain "no connection" one.
  EXPECT_EQ(text(K::connectionError, C::socket, 111), "<network_connection_filtered>");
  EXPECT_EQ(text(K::badCertificate, C::none), "<network_certificate_rejected>");
  EXPECT_EQ(text(K::other, C::tlsHandshake), "<network_tls_interrupted>");
  EXPECT_EQ(text(K::connectTimeout, C::none), "<connection_timeout_please_try_again>");
  EXPECT_EQ(text(K::connectionError, C::socket, 101), "<no_connection_to_korvelvpn>");
  EXPECT_EQ(text(K::other, C::responseTooLarge), "<unexpected_response>");
  EXPECT_EQ(MyAPI::formatErrorForUser(std::make_exception_ptr(toolkit::async::TimeoutException(1s))),
            "<server_response_timeout_please_try_again>");
  // Throws a bare string, which does not derive from std::exception, so the formatter has to catch
  // it separately. Being short and unrecognised, it is shown unchanged.
  EXPECT_EQ(MyAPI::formatErrorForUser(std::make_exception_ptr(std::string("short"))), "short");
  EXPECT_TRUE(MyAPI::_isApiError(json::Json{{"status", "error"}}));
  // The check takes an answer either already decoded or still as text.
  EXPECT_TRUE(MyAPI::_isApiError(std::string(R"({"status":"error"})")));
  EXPECT_FALSE(MyAPI::_isApiError(std::string("not json")));
  // Outside text is read with the bounded reader: nesting past its depth is no API error.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // The brackets are balanced, so the JSON is well formed and says "error"; the 600 levels alone
  // make the reader give up.
  EXPECT_FALSE(MyAPI::_isApiError(std::string(R"({"status":"error","x":)") + deep + "}"));
}

TEST_F(MyApiTest, ANewSignInAttemptOrAnAccountChangeSupersedesAnAttempt) {
  MyAPI::accessToken = std::string("a");
  AuthenticationAttempt first = MyAPI::beginAuthenticationAttempt();
  EXPECT_TRUE(first.isCurrent());
  AuthenticationAttempt second = MyAPI::beginAuthenticationAttempt();
  EXPECT_FALSE(first.isCurrent());
  EXPECT_TRUE(second.isCurrent());
  // Completing a superseded attempt does nothing, so a late finisher cannot mark itself as done.
  first.complete();
  EXPECT_FALSE(first.completed());

  const int revision = MyAPI::accountRevision().value();
  // Adopting tokens outside the attempt raises the revision by one, and that is enough to make the
  // open attempt stale without a new one being begun.
  MyAPI::_adoptTokens("b", std::string("r"));
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_FALSE(second.isCurrent());

  AuthenticationAttempt third = MyAPI::beginAuthenticationAttempt();
  third.complete();
  EXPECT_TRUE(third.completed());
  // Completion is final: a cancel that comes after it has no effect.
  third.cancel();
  EXPECT_FALSE(third.cancelled());
  // Both tokens go together, so no refresh token is left that could bring the old session back.
  MyAPI::_clearTokensForAccountChange();
  EXPECT_FALSE(MyAPI::auth());
  EXPECT_FALSE(MyAPI::currentRefreshToken);
}

}  // namespace
}  // namespace korvel::app
