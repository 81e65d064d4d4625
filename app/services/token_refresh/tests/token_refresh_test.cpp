#include "app/services/token_refresh/token_refresh.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/api/refresh_cookie.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/delay.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;
using toolkit::async::Future;

const std::string kPrimary = "https://api.korvelvpn.test/api";
const std::string kRefreshUrl = kPrimary + "/refresh-token";

std::string jwt(const Json& claims) {
  const std::string body = claims.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

class TokenRefreshTest : public testing::AppLoopTest {
 protected:
  TokenRefreshTest() {
    MyAPI::reset();
    TokenRefresh::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    MyAPI::hooks().clock = &clock;
    TokenRefreshContext context;
    context.session = &store;
    context.clearServiceConfiguration = [this] {
      ++cacheClears;
      return toolkit::async::makeReadyFuture();
    };
    context.forgetTunnelWish = [this](const std::string& reason) { forgotten = reason; };
    context.recordDiagnostic = [this](const std::string& event, const Json& fields) {
      events.push_back(event + " " + fields.dump());
    };
    TokenRefresh::setContext(std::move(context));
    TokenRefresh::install();
  }
  ~TokenRefreshTest() override {
    TokenRefresh::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  std::string token(const std::string& owner, time::Duration validFor = 1h, const std::string& tag = "") {
    const auto exp = std::chrono::duration_cast<std::chrono::seconds>((clock.wallNow() + validFor).time_since_epoch());
    return jwt(Json{{"client_id", owner}, {"email", owner + "@mail.test"}, {"exp", exp.count()}, {"t", tag}});
  }
  void signIn(const std::string& access, const std::optional<std::string>& refresh) {
    MyAPI::accessToken = access;
    MyAPI::currentRefreshToken = refresh;
    storage->seed("access_token", access);
    if (refresh) storage->seed("refresh_token", *refresh);
  }
  static http::FakeReply success(const std::string& access, std::optional<std::string> refresh = std::nullopt,
                                 http::Headers headers = {}) {
    Json data{{"access_token", access}};
    if (refresh) data["refresh_token"] = *refresh;
    return http::FakeReply::json(200, Json{{"status", "success"}, {"data", data}}, std::move(headers));
  }
  static std::string messageOf(const DataOrFailure<>& r) { return r.message().value_or(""); }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
  SessionStore store{{.storage = storage,
                      .files = files,
                      .folder = [] { return std::string("/support"); }}};
  int cacheClears = 0;
  std::optional<std::string> forgotten;
  std::vector<std::string> events;
};

TEST_F(TokenRefreshTest, ASuccessfulExchangeStoresBothTokensThenAdoptsThem) {
  const std::string oldAccess = token("u1", 1h, "old");
  const std::string newAccess = token("u1", 2h, "new");
  signIn(oldAccess, "r1");
  const int revision = MyAPI::accountRevision().value();
  fake->on("POST", kRefreshUrl, success(newAccess, "r2"));

  RefreshResult r = await(TokenRefresh::refreshTokenWithOutcome());

  EXPECT_TRUE(r.result.isSuccess()) << messageOf(r.result);
  EXPECT_EQ(r.outcome, RefreshOutcome::refreshed);
  EXPECT_EQ(MyAPI::accessToken, newAccess);
  EXPECT_EQ(MyAPI::currentRefreshToken, "r2");
  EXPECT_EQ(TokenRefresh::lastIssuedAccessToken(), newAccess);
  EXPECT_EQ(storage->stored("access_token"), newAccess);
  EXPECT_EQ(storage->stored("refresh_token"), "r2");
  EXPECT_EQ(MyAPI::accountRevision().value(), revision) << "a refresh of the same owner keeps account scopes";
  ASSERT_EQ(fake->requestCount("POST", kRefreshUrl), 1u);
  const http::FakeRequest& sent = fake->requests().back();
  EXPECT_EQ(sent.url, kRefreshUrl);
  EXPECT_EQ(sent.headers.value("Cookie"), "refresh_token=r1");
  EXPECT_EQ(sent.headers.value("Authorization"), "Bearer " + oldAccess);
  ASSERT_TRUE(TokenRefresh::inFlightRefreshKey());
  EXPECT_EQ(TokenRefresh::inFlightRefreshKey()->token, newAccess) << "the key moves to the adopted token";
  // A request that failed with the old token is now replayed without a refresh.
  EXPECT_TRUE(TokenRefresh::_alreadyRotatedSince("Bearer " + oldAccess).has_value());
  EXPECT_FALSE(TokenRefresh::_alreadyRotatedSince("Bearer " + newAccess).has_value());
}

struct RefreshTokenSource {
  const char* name;
  bool inData;
  bool topLevel;
  const char* cookie;
  const char* expected;
};

TEST_F(TokenRefreshTest, TheNewRefreshTokenComesFromDataTopLevelCookieOrStaysAsSent) {
  const RefreshTokenSource cases[] = {
      {"data", true, true, "refresh_token=c", "d"},
      {"top level", false, true, "refresh_token=c", "t"},
      {"cookie", false, false, "refresh_token=c; Path=/; HttpOnly", "c"},
      {"empty cookie skipped", false, false, "refresh_token=; Path=/", "r1"},
      {"none", false, false, nullptr, "r1"},
  };
  for (const RefreshTokenSource& c : cases) {
    SCOPED_TRACE(c.name);
    signIn(token("u1", 1h, std::string("old-") + c.name), "r1");
    const std::string next = token("u1", 2h, std::string("new-") + c.name);
    Json data{{"access_token", next}};
    if (c.inData) data["refresh_token"] = "d";
    Json body{{"status", "success"}, {"data", data}};
    if (c.topLevel) body["refresh_token"] = "t";
    http::Headers headers;
    if (c.cookie) headers.add("set-cookie", c.cookie);
    fake->on("POST", kRefreshUrl, http::FakeReply::json(200, body, headers));
    EXPECT_TRUE(await(TokenRefresh::refreshToken()).isSuccess());
    EXPECT_EQ(MyAPI::currentRefreshToken, c.expected);
    EXPECT_EQ(storage->stored("refresh_token"), c.expected);
  }
}

TEST_F(TokenRefreshTest, ARefreshTokenLongerThan4096BytesFromAnySourceIsAMalformedAnswer) {
  const std::string longest(kMaxRefreshTokenBytes, 'r');
  const std::string tooLong(kMaxRefreshTokenBytes + 1, 'r');
  const std::string cookieSized(99 * 1024, 'c');
  struct Case {
    const char* name;
    std::optional<std::string> inData;
    std::optional<std::string> cookie;
    bool accepted;
  };
  const Case cases[] = {
      {"4096 bytes in the body", longest, std::nullopt, true},
      {"4097 bytes in the body", tooLong, std::nullopt, false},
      {"99 KiB from Set-Cookie", std::nullopt, cookieSized, false},
      {"4097 bytes from Set-Cookie", std::nullopt, tooLong, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = token("u1", 1h, std::string("old-") + c.name);
    signIn(before, "r1");
    const std::string next = token("u1", 2h, std::string("new-") + c.name);
    http::Headers headers;
    if (c.cookie) headers.add("set-cookie", "refresh_token=" + *c.cookie + "; Path=/; HttpOnly");
    fake->on("POST", kRefreshUrl, success(next, c.inData, headers));

    RefreshResult r = await(TokenRefresh::refreshTokenWithOutcome());

    if (c.accepted) {
      EXPECT_TRUE(r.result.isSuccess()) << messageOf(r.result);
      EXPECT_EQ(storage->stored("refresh_token"), longest);
      continue;
    }
    EXPECT_FALSE(r.result.isSuccess());
    EXPECT_EQ(messageOf(r.result), "<unexpected_error>");
    EXPECT_EQ(r.outcome, RefreshOutcome::failed);
    EXPECT_EQ(MyAPI::accessToken, before) << "nothing adopted";
    EXPECT_EQ(MyAPI::currentRefreshToken, "r1");
    EXPECT_EQ(storage->stored("access_token"), before) << "nothing stored";
    EXPECT_EQ(storage->stored("refresh_token"), "r1");
  }
}

TEST_F(TokenRefreshTest, TheServersMessageInAFailureIsCutToWhatALogLineMayCarry) {
  signIn(token("u1"), "r1");
  const std::string message(100'000, 'm');
  fake->on("POST", kRefreshUrl, http::FakeReply::json(200, Json{{"status", "error"}, {"message", message}}));
  const DataOrFailure<> r = await(TokenRefresh::refreshToken());
  EXPECT_EQ(messageOf(r), message.substr(0, MyAPI::kAnswerTextShown));
}

TEST_F(TokenRefreshTest, ANewTokenOfAnotherOwnerIsRejectedWithoutStoringAnything) {
  const std::string mine = token("u1");
  signIn(mine, "r1");
  fake->on("POST", kRefreshUrl, success(token("u2"), "r2"));

  RefreshResult r = await(TokenRefresh::refreshTokenWithOutcome());

  EXPECT_EQ(messageOf(r.result), "<unauthorized_please_try_again>");
  EXPECT_EQ(r.outcome, RefreshOutcome::failed);
  EXPECT_EQ(MyAPI::accessToken, mine);
  EXPECT_EQ(MyAPI::currentRefreshToken, "r1");
  EXPECT_EQ(storage->stored("access_token"), mine);
  EXPECT_EQ(storage->stored("refresh_token"), "r1");
}

struct RefusalCase {
  const char* name;
  int status;
  const char* body;  // sent as text
  bool jwtRefresh;   // the refresh token sent is a three-part token
  time::Duration refreshValidFor;
  bool ends;
};

TEST_F(TokenRefreshTest, OnlyAClearRefusalEndsTheSession) {
  const RefusalCase cases[] = {
      {"revoked", 401, R"({"status":"error","error_code":"session_revoked"})", false, 0s, true},
      {"unknown code", 401, R"({"status":"error","reason":"weird"})", false, 0s, true},
      {"message only", 401, R"({"status":"error","message":"nope"})", false, 0s, true},
      {"dependency", 401, R"({"status":"error","error_code":"dependency_unavailable"})", false, 0s, false},
      {"not json", 401, "<html>proxy</html>", false, 0s, false},
      {"forbidden", 403, R"({"status":"error","error_code":"session_revoked"})", false, 0s, false},
      {"not status error", 401, R"({"status":"fail","error_code":"session_revoked"})", false, 0s, false},
      {"invalid, opaque token", 401, R"({"status":"error","error_code":"invalid_refresh_token"})", false, 0s, true},
      {"invalid, jwt valid 10 min", 401, R"({"status":"error","error_code":"invalid_refresh_token"})", true, 10min,
       false},
      {"invalid message, jwt valid 10 min", 401, R"({"status":"error","message":" Invalid refresh token "})", true,
       10min, false},
      {"invalid, jwt expired", 401, R"({"status":"error","error_code":"invalid_refresh_token"})", true, -1min, true},
      {"invalid, jwt expiring in 30 s", 401, R"({"status":"error","error_code":"invalid_refresh_token"})", true, 30s,
       true},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string access = token("u1", 1h, c.name);
    const std::string refresh = c.jwtRefresh ? token("u1", c.refreshValidFor, "refresh") : "r1";
    signIn(access, refresh);
    cacheClears = 0;
    events.clear();
    const int revision = MyAPI::accountRevision().value();
    fake->on("POST", kRefreshUrl, http::FakeReply::text(c.status, c.body));

    RefreshResult r = await(TokenRefresh::refreshTokenWithOutcome());
    settle(toolkit::async::makeReadyFuture());

    if (c.ends) {
      EXPECT_EQ(messageOf(r.result), "<session_expired_sign_in_again>");
      EXPECT_EQ(r.outcome, RefreshOutcome::sessionEnded);
      EXPECT_FALSE(MyAPI::accessToken);
      EXPECT_FALSE(MyAPI::currentRefreshToken);
      EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
      EXPECT_EQ(cacheClears, 1);
      EXPECT_EQ(forgotten, "session_expired");
      EXPECT_FALSE(storage->stored("access_token"));
      EXPECT_FALSE(storage->stored("refresh_token"));
    } else {
      EXPECT_EQ(messageOf(r.result), MyAPI::_getErrorMessage(503));
      EXPECT_EQ(r.outcome, RefreshOutcome::failed);
      EXPECT_EQ(MyAPI::accessToken, access);
      EXPECT_EQ(MyAPI::accountRevision().value(), revision);
      EXPECT_EQ(cacheClears, 0);
      EXPECT_EQ(storage->stored("access_token"), access);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_NE(events[0].find("session_refusal_unverified"), std::string::npos);
    }
  }
}

TEST_F(TokenRefreshTest, NoAnswerIsUnreachableAndKeepsTheSession) {
  const std::string access = token("u1");
  signIn(access, "r1");
  fake->on("POST", kRefreshUrl, http::FakeReply::failure(http::FailureKind::connectionError));
  fake->on("GET", kPrimary + "/health", http::FakeReply::failure(http::FailureKind::connectionError));

  RefreshResult r = await(TokenRefresh::refreshTokenWithOutcome());

  EXPECT_FALSE(r.result.isSuccess());
  EXPECT_EQ(r.outcome, RefreshOutcome::unreachable);
  EXPECT_EQ(MyAPI::accessToken, access);
}

TEST_F(TokenRefreshTest, ParallelCallersShareOneExchange) {
  const std::string oldAccess = token("u1", 1h, "old");
  const std::string newAccess = token("u1", 2h, "new");
  signIn(oldAccess, "r1");
  fake->on("POST", kRefreshUrl, success(newAccess, "r2").after(1s));

  Future<DataOrFailure<>> plainA = TokenRefresh::refreshToken();
  Future<DataOrFailure<>> plainB = TokenRefresh::refreshToken();
  Future<DataOrFailure<>> testedA = TokenRefresh::refreshToken([] { return true; });
  Future<DataOrFailure<>> testedB = TokenRefresh::refreshToken([] { return true; });
  EXPECT_TRUE(TokenRefresh::refreshInFlight());

  for (const auto& f : {plainA, plainB, testedA, testedB}) EXPECT_TRUE(await(f).isSuccess()) << messageOf(await(f));
  EXPECT_EQ(fake->requestCount("POST", kRefreshUrl), 1u);
  EXPECT_EQ(MyAPI::accessToken, newAccess);
  EXPECT_FALSE(TokenRefresh::refreshInFlight());
}

TEST_F(TokenRefreshTest, AnAccountSwitchDuringTheExchangeLeavesTheNewAccountAlone) {
  signIn(token("u1", 1h, "old"), "r1");
  fake->on("POST", kRefreshUrl, success(token("u1", 2h, "new"), "r2").after(2s));

  Future<RefreshResult> running = TokenRefresh::refreshTokenWithOutcome();
  executor.advance(1s);
  const std::string other = token("u2");
  MyAPI::accessToken = other;
  MyAPI::currentRefreshToken = "other-refresh";
  MyAPI::accountRevision().raise();
  storage->seed("access_token", other);
  storage->seed("refresh_token", "other-refresh");

  RefreshResult r = await(running);

  EXPECT_EQ(messageOf(r.result), "<unauthorized_please_try_again>");
  EXPECT_EQ(MyAPI::accessToken, other);
  EXPECT_EQ(MyAPI::currentRefreshToken, "other-refresh");
  EXPECT_EQ(storage->stored("access_token"), other);
  EXPECT_EQ(storage->stored("refresh_token"), "other-refresh");
}

TEST_F(TokenRefreshTest, ACallerThatLostInterestAfterTheAnswerStillGetsTheTokensStored) {
  signIn(token("u1", 1h, "old"), "r1");
  const std::string newAccess = token("u1", 2h, "new");
  fake->on("POST", kRefreshUrl, success(newAccess, "r2").after(1s));
  bool interested = true;

  // The caller loses interest the moment the answer is in.
  MyAPI::hooks().requestFinished = [&interested](const http::RequestOptionsPtr&,
                                                 const std::optional<http::Response>& response,
                                                 const std::exception_ptr&) {
    if (response) interested = false;
  };
  DataOrFailure<> r = await(TokenRefresh::refreshToken([&interested] { return interested; }));
  EXPECT_FALSE(interested);

  EXPECT_EQ(messageOf(r), "<unauthorized_please_try_again>");
  EXPECT_EQ(MyAPI::accessToken, newAccess);
  EXPECT_EQ(storage->stored("access_token"), newAccess);
}

TEST_F(TokenRefreshTest, AMissingRefreshTokenEndsASessionButNotASignedOutState) {
  const std::string access = token("u1");
  signIn(access, std::nullopt);
  const int revision = MyAPI::accountRevision().value();
  RefreshResult held = await(TokenRefresh::refreshTokenWithOutcome());
  EXPECT_EQ(messageOf(held.result), "<session_expired_sign_in_again>");
  EXPECT_EQ(held.outcome, RefreshOutcome::sessionEnded);
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_FALSE(storage->stored("access_token"));

  RefreshResult signedOut = await(TokenRefresh::refreshTokenWithOutcome());
  EXPECT_EQ(signedOut.result.code(), "not_signed_in");
  EXPECT_EQ(signedOut.outcome, RefreshOutcome::sessionEnded);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_EQ(fake->requestCount("POST", kRefreshUrl), 0u);
}

TEST_F(TokenRefreshTest, ExpiringWithoutTokensChangesNothing) {
  const int revision = MyAPI::accountRevision().value();
  await(TokenRefresh::_expireSession());
  EXPECT_EQ(MyAPI::accountRevision().value(), revision);
  EXPECT_EQ(cacheClears, 0);
}

TEST_F(TokenRefreshTest, ExpiryDeletesOnlyStoredTokensThatStillMatch) {
  signIn(token("u1"), "r1");
  storage->seed("access_token", "someone-else");
  await(TokenRefresh::_expireSession());
  // A newer session in the store is never removed.
  EXPECT_EQ(storage->stored("access_token"), "someone-else");
  EXPECT_EQ(storage->stored("refresh_token"), "r1");
  EXPECT_FALSE(MyAPI::accessToken);
}

TEST_F(TokenRefreshTest, KeepTokenFreshStartsAtMostOneRefreshWithinThirtySeconds) {
  signIn(token("u1", 100s, "old"), "r1");
  fake->on("POST", kRefreshUrl, http::FakeReply::text(500, "down"));
  await(TokenRefresh::keepTokenFresh());
  executor.advance(10s);
  await(TokenRefresh::keepTokenFresh());
  EXPECT_EQ(fake->requestCount("POST", kRefreshUrl), 1u);
  executor.advance(25s);
  await(TokenRefresh::keepTokenFresh());
  EXPECT_EQ(fake->requestCount("POST", kRefreshUrl), 2u);
}

TEST_F(TokenRefreshTest, KeepTokenFreshLeavesATokenFarFromExpiry) {
  signIn(token("u1", 10min), "r1");
  await(TokenRefresh::keepTokenFresh());
  EXPECT_EQ(fake->requestCount("POST", kRefreshUrl), 0u);
}

TEST_F(TokenRefreshTest, RestoreSessionLoadsStoredTokensAndNotesTheRevision) {
  storage->seed("access_token", "stored-access");
  storage->seed("refresh_token", "stored-refresh");
  await(TokenRefresh::restoreSession());
  EXPECT_EQ(MyAPI::accessToken, "stored-access");
  EXPECT_EQ(MyAPI::currentRefreshToken, "stored-refresh");
  EXPECT_EQ(TokenRefresh::sessionRestoredRevision(), MyAPI::accountRevision().value());
}

// Secure storage whose reads answer a second late.
class SlowReads final : public plugins::SecureStorage {
 public:
  explicit SlowReads(std::shared_ptr<plugins::SecureStorage> inner) : _inner(std::move(inner)) {}
  Future<std::optional<std::string>> read(std::string key) override { return lateRead(_inner, std::move(key)); }
  Future<void> write(std::string key, std::string value) override { return _inner->write(std::move(key), std::move(value)); }
  Future<void> deleteKey(std::string key) override { return _inner->deleteKey(std::move(key)); }
  Future<bool> containsKey(std::string key) override { return _inner->containsKey(std::move(key)); }
  Future<std::map<std::string, std::string>> readAll() override { return _inner->readAll(); }

 private:
  static toolkit::async::Task<std::optional<std::string>> lateRead(std::shared_ptr<plugins::SecureStorage> inner,
                                                                  std::string key) {
    co_await toolkit::async::delay(1s);
    std::optional<std::string> value = co_await inner->read(std::move(key));
    co_return value;
  }
  std::shared_ptr<plugins::SecureStorage> _inner;
};

TEST_F(TokenRefreshTest, RestoreSessionAdoptsNothingWhenASignInCompletesMeanwhile) {
  storage->seed("access_token", "stored-access");
  SessionStore slowStore({.storage = std::make_shared<SlowReads>(storage),
                          .files = files,
                          .folder = [] { return std::string("/support"); }});
  TokenRefreshContext context;
  context.session = &slowStore;
  TokenRefresh::setContext(std::move(context));
  Future<void> restoring = TokenRefresh::restoreSession();
  ASSERT_FALSE(restoring.isReady());
  MyAPI::accessToken = "fresh-sign-in";
  MyAPI::accountRevision().raise();
  await(restoring);
  EXPECT_EQ(MyAPI::accessToken, "fresh-sign-in");
  EXPECT_FALSE(TokenRefresh::sessionRestoredRevision());
}

TEST_F(TokenRefreshTest, ClaimsAndRefreshJwtChecks) {
  EXPECT_EQ(TokenRefresh::_savedClaims(token("u1"))["client_id"], "u1");
  EXPECT_TRUE(TokenRefresh::_savedClaims("not-a-token").empty());
  EXPECT_TRUE(TokenRefresh::_savedClaims("a.!!!.c").empty());
  EXPECT_TRUE(TokenRefresh::isUnexpiredRefreshJwt(token("u1", 10min)));
  EXPECT_FALSE(TokenRefresh::isUnexpiredRefreshJwt(token("u1", 50s)));
  EXPECT_FALSE(TokenRefresh::isUnexpiredRefreshJwt("opaque"));
}

TEST_F(TokenRefreshTest, TheAccountRequestHookReachesTheRefresh) {
  signIn(token("u1", 1h, "old"), "r1");
  const std::string newAccess = token("u1", 2h, "new");
  fake->on("POST", kRefreshUrl, success(newAccess, "r2"));
  DataOrFailure<> r = await(MyApiAccountClient::instance().refreshToken({}));
  EXPECT_TRUE(r.isSuccess()) << messageOf(r);
  EXPECT_EQ(MyAPI::accessToken, newAccess);
}

TEST_F(TokenRefreshTest, AStoreThatCannotKeepTheNewTokensLeavesTheOldOnesInUse) {
  const std::string oldAccess = token("u1", 1h, "old");
  signIn(oldAccess, "r1");
  storage->setFaults({.refuseWrites = true});
  files->failAlways(FileOp::write, "session");
  fake->on("POST", kRefreshUrl, success(token("u1", 2h, "new"), "r2"));

  RefreshResult r = await(TokenRefresh::refreshTokenWithOutcome());

  EXPECT_EQ(messageOf(r.result), "<unauthorized_please_try_again>");
  EXPECT_EQ(r.outcome, RefreshOutcome::failed);
  EXPECT_EQ(MyAPI::accessToken, oldAccess);
  EXPECT_EQ(MyAPI::currentRefreshToken, "r1");
  EXPECT_FALSE(TokenRefresh::_alreadyRotatedSince("Bearer " + oldAccess).has_value());
}

TEST_F(TokenRefreshTest, AnAnswerThatIsNotAnObjectIsUnreachable) {
  signIn(token("u1"), "r1");
  fake->on("POST", kRefreshUrl, http::FakeReply::text(200, "maintenance"));
  RefreshResult r = await(TokenRefresh::refreshTokenWithOutcome());
  EXPECT_FALSE(r.result.isSuccess());
  EXPECT_EQ(r.outcome, RefreshOutcome::unreachable);
  EXPECT_TRUE(MyAPI::accessToken);
}

TEST_F(TokenRefreshTest, EnsureFreshTokenRefreshesNearExpiryAndRefusesASupersededCaller) {
  signIn(token("u1", 30s, "old"), "r1");
  const std::string newAccess = token("u1", 2h, "new");
  fake->on("POST", kRefreshUrl, success(newAccess, "r2"));
  await(TokenRefresh::ensureFreshToken([] { return true; }));
  EXPECT_EQ(MyAPI::accessToken, newAccess);

  await(TokenRefresh::ensureFreshToken());
  EXPECT_EQ(fake->requestCount("POST", kRefreshUrl), 1u) << "a token valid for 2 h is left alone";

  Future<void> superseded = settle(TokenRefresh::ensureFreshToken([] { return false; }));
  EXPECT_THROW(superseded.value(), AccountRequestSuperseded);
}

}  // namespace
}  // namespace korvel::app
