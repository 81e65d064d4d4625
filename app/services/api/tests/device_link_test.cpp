/*
 * Drives the device-link sign-in of MyAPI against a fake HTTP adapter: a start call that yields a
 * link, then a poll that may end in adopted tokens. Tests register a canned reply, pass an
 * AuthenticationAttempt to the call, await it and then look at the request sent, the static
 * tokens, the account revision and the storage. Beginning an attempt makes the earlier ones stale,
 * so the order in which attempts are begun decides which call may still take effect. A failed
 * start shows as an empty optional and a failed poll as the text "error".
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/services/api/tests/account_test_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

class DeviceLinkTest : public testing::AccountTestWorld {
 protected:
  static http::FakeReply started(Json data) { return success(std::move(data)); }
  // Has no expires_in and no interval, so the 300 s and 2 s that the first test expects are the
  // client's defaults.
  static Json linkData() {
    return Json{{"link_id", "L1"}, {"user_code", "ABCD-EFGH"}, {"verify_url", "https://korvelvpn.test/link?code=x"}};
  }
};

TEST_F(DeviceLinkTest, StartSendsTheSecretAndNameWithoutABearer) {
  // Signed in first, so that there is a token that could have been sent; without it the missing
  // Authorization header would prove nothing.
  signIn(token("u0"), "r0");
  fake->on("POST", url("/device-link/start"), started(linkData()));
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  std::optional<DeviceLinkStart> start = await(MyAPI::startDeviceLink(attempt, "Windows PC", "s3cret"));
  ASSERT_TRUE(start);
  EXPECT_EQ(*start, (DeviceLinkStart{"L1", "ABCD-EFGH", "https://korvelvpn.test/link?code=x", 300s, 2s}));
  const http::FakeRequest& sent = fake->requests().back();
  EXPECT_EQ(Json::parse(sent.body), (Json{{"device_secret", "s3cret"}, {"device_name", "Windows PC"}}));
  EXPECT_FALSE(sent.headers.contains("Authorization"));
  EXPECT_EQ(sent.headers.value("X-Client-Platform"), "windows");
}

struct StartCase {
  const char* name;
  Json data;
  // Empty when the reply has to be refused as a whole.
  std::optional<DeviceLinkStart> expected;
  // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class DeviceLinkStartReplyTest : public DeviceLinkTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(DeviceLinkStartReplyTest, TheReplyIsReadStrictly) {
  fake->on("POST", url("/device-link/start"), started(GetParam().data));
  EXPECT_EQ(await(MyAPI::startDeviceLink(MyAPI::beginAuthenticationAttempt(), "PC", "s")), GetParam().expected);
}

// Takes the object by value, so calls can be nested and kLink stays as it is. A discarded value
// means "remove the key", because null is a case of its own: with(kLink, "interval", nullptr)
// keeps the key and sets it to null, while kGone in its place erases it.
Json with(Json data, const char* key, Json value) {
  if (value.is_discarded()) {
    data.erase(key);
  } else {
    data[key] = std::move(value);
  }
  return data;
}

const Json kGone = Json(Json::value_t::discarded);
const Json kLink = Json{{"link_id", "L"}, {"user_code", "C"}, {"verify_url", "V"}};

// Missing or null times fall back to 300 s and 2 s, and so does an interval of 0. A fraction is
// cut, not rounded: 120.9 gives 120 s. A value of the wrong type is not the same as a missing one:
// the text "300" refuses the reply, though it reads as a number. The three texts have no default,
// so lacking one, or having a number there, gives no link.
INSTANTIATE_TEST_SUITE_P(
    Replies, DeviceLinkStartReplyTest,
    ::testing::Values(
        StartCase{"Times", with(with(kLink, "expires_in", 120.9), "interval", 5), DeviceLinkStart{"L", "C", "V", 120s, 5s}},
        StartCase{"NullTimesDefault", with(with(kLink, "expires_in", nullptr), "interval", nullptr),
                  DeviceLinkStart{"L", "C", "V", 300s, 2s}},
        StartCase{"ZeroIntervalDefaults", with(kLink, "interval", 0), DeviceLinkStart{"L", "C", "V", 300s, 2s}},
        StartCase{"TextExpiry", with(kLink, "expires_in", "300"), std::nullopt},
        StartCase{"NoVerifyUrl", with(kLink, "verify_url", kGone), std::nullopt},
        StartCase{"NumericLinkId", with(kLink, "link_id", 5), std::nullopt},
        StartCase{"NoUserCode", with(kLink, "user_code", kGone), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceLinkTest, StartFailuresAndStaleAttemptsGiveNone) {
  const AuthenticationAttempt stale = MyAPI::beginAuthenticationAttempt();
  // Begun only for its side effect: it makes the attempt above stale before any request is made.
  MyAPI::beginAuthenticationAttempt();
  EXPECT_FALSE(await(MyAPI::startDeviceLink(stale, "PC", "s")));
  EXPECT_TRUE(fake->requests().empty()) << "a stale attempt sends nothing";

  // An HTTP error and a 200 whose body is no JSON both come back as an empty optional; neither
  // throws out of await.
  fake->on("POST", url("/device-link/start"), http::FakeReply::json(500, Json::object()));
  EXPECT_FALSE(await(MyAPI::startDeviceLink(MyAPI::beginAuthenticationAttempt(), "PC", "s")));
  fake->on("POST", url("/device-link/start"), http::FakeReply::text(200, "not json"));
  EXPECT_FALSE(await(MyAPI::startDeviceLink(MyAPI::beginAuthenticationAttempt(), "PC", "s")));

  // Superseded while the request is out: the answer is dropped.
  fake->on("POST", url("/device-link/start"), started(linkData()).after(1s));
  auto pending = MyAPI::startDeviceLink(MyAPI::beginAuthenticationAttempt(), "PC", "s");
  // The reply is due after 1 s, so at 500 ms the request is still out. The next attempt has to
  // begin before the await, which would otherwise let the start succeed.
  executor.advance(500ms);
  MyAPI::beginAuthenticationAttempt();
  EXPECT_FALSE(await(pending));
}

// A free function, because the case table is built outside the fixture. The outer status belongs
// to the envelope; the one inside data is what the poll returns.
http::FakeReply ok(Json data) {
  return http::FakeReply::json(200, Json{{"status", "success"}, {"data", std::move(data)}});
}

struct PollCase {
  const char* name;
  http::FakeReply reply;
  std::string expected;
  friend void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }
};

class DevicePollStatusTest : public DeviceLinkTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(DevicePollStatusTest, StatusesOtherThanApprovedPassThroughAndNothingIsAdopted) {
  fake->on("POST", url("/device-link/poll"), GetParam().reply);
  // Read before the poll, so the check is that the revision does not move, whatever value it had.
  const int revision = MyAPI::accountRevision().value();
  EXPECT_EQ(await(MyAPI::pollDeviceLink(MyAPI::beginAuthenticationAttempt(), "L1", "s")), GetParam().expected);
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_EQ(MyAPI::accountRevision().value(), revision);
}

// Pending, denied and expired are handed on as they are. A status that is no text, a missing data
// object and an approval with an empty token all become "error". The HTTP status outranks the
// body: the 410 reply says "expired" inside, yet the poll gives "error".
INSTANTIATE_TEST_SUITE_P(
    Replies, DevicePollStatusTest,
    ::testing::Values(
        PollCase{"Pending", ok(Json{{"status", "pending"}}), "pending"},
        PollCase{"Denied", ok(Json{{"status", "denied"}}), "denied"},
        PollCase{"Expired", ok(Json{{"status", "expired"}}), "expired"},
        PollCase{"NumericStatus", ok(Json{{"status", 3}}), "error"},
        PollCase{"NoData", http::FakeReply::json(200, Json{{"status", "success"}}), "error"},
        PollCase{"ApprovedWithoutToken", ok(Json{{"status", "approved"}, {"access_token", ""}}), "error"},
        PollCase{"HttpError", http::FakeReply::json(410, Json{{"data", Json{{"status", "expired"}}}}), "error"},
        PollCase{"NetworkDown", http::FakeReply::failure(http::FailureKind::connectionError), "error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceLinkTest, AnApprovedPollCommitsTheTokensForTheAttempt) {
  const std::string access = token("u7");
  fake->on("POST", url("/device-link/poll"),
           success(Json{{"status", "approved"}, {"access_token", access}, {"refresh_token", "r7"}}));
  const int revision = MyAPI::accountRevision().value();
  const AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  int told = 0;
  std::optional<std::string> seenByListener;
  // Copies the token at the moment of the call, which shows that the tokens are set before the
  // revision is raised. The returned object keeps the listener registered and is destroyed before
  // the two locals it refers to, as they are declared above it.
  auto listening = MyAPI::accountRevision().addScopedListener([&] {
    ++told;
    seenByListener = MyAPI::accessToken;
  });

  EXPECT_EQ(await(MyAPI::pollDeviceLink(attempt, "L1", "sec")), "approved");

  const http::FakeRequest& sent = fake->requests().back();
  EXPECT_EQ(Json::parse(sent.body), (Json{{"link_id", "L1"}, {"device_secret", "sec"}}));
  EXPECT_FALSE(sent.headers.contains("Authorization"));
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_EQ(MyAPI::currentRefreshToken, "r7");
  EXPECT_EQ(MyAPI::accountRevision().value(), revision + 1);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(seenByListener, access) << "listeners of the revision see the new tokens";
  EXPECT_TRUE(attempt.completed());
  EXPECT_TRUE(attempt.isCurrent()) << "an attempt stays current across its own commit";
  EXPECT_EQ(storage->stored("access_token"), access);
  EXPECT_EQ(storage->stored("refresh_token"), "r7");
  // The "{}" stands in when nothing was stored, so a missing entry fails the check below rather
  // than the parse.
  const Json saved = Json::parse(storage->stored("saved_account_sessions").value_or("{}"));
  EXPECT_EQ(saved.dump().find("u7@mail.test") != std::string::npos, true) << saved.dump();
  // Checks that the hook ran, not when it ran relative to the others.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "afterSignIn"), calls.end());
}

TEST_F(DeviceLinkTest, TheTokenKeyAndTheRefreshCookieAreFallbacks) {
  const std::string access = token("u8");
  http::Headers headers;
  // The wanted cookie is not the first pair and has attributes after it, so the reader must find
  // it by name and stop at the semicolon: the result is rc8.
  headers.set("Set-Cookie", "theme=dark; refresh_token=rc8; Path=/; HttpOnly");
  fake->on("POST", url("/device-link/poll"),
           http::FakeReply::json(200,
                                 Json{{"status", "success"},
                                      {"data", Json{{"status", "approved"}, {"access_token", nullptr}, {"token", access}}}},
                                 headers));
  EXPECT_EQ(await(MyAPI::pollDeviceLink(MyAPI::beginAuthenticationAttempt(), "L", "s")), "approved");
  EXPECT_EQ(MyAPI::accessToken, access);
  EXPECT_EQ(MyAPI::currentRefreshToken, "rc8");
}

// A refresh token of the wrong type is not treated as absent: the valid cookie is not used in its
// place, and the valid access token is dropped with it.
TEST_F(DeviceLinkTest, ARefreshTokenThatIsNoTextMakesTheApprovalAnErrorDespiteTheCookie) {
  http::Headers cookie;
  cookie.set("Set-Cookie", "refresh_token=rc4; Path=/; HttpOnly");
  const std::pair<const char*, Json> malformed[] = {
      {"a number", 5}, {"a truth value", true}, {"an object", Json{{"token", "r"}}}, {"a list", Json::array({"r"})}};
  for (const auto& [name, refresh] : malformed) {
    SCOPED_TRACE(name);
    fake->on("POST", url("/device-link/poll"),
             http::FakeReply::json(
                 200,
                 Json{{"status", "success"},
                      {"data", Json{{"status", "approved"}, {"access_token", token("u4")}, {"refresh_token", refresh}}}},
                 cookie));
    EXPECT_EQ(await(MyAPI::pollDeviceLink(MyAPI::beginAuthenticationAttempt(), "L", "s")), "error");
    EXPECT_FALSE(MyAPI::accessToken);
    EXPECT_FALSE(storage->stored("refresh_token"));
  }

  // A null one is no refresh token: the cookie gives it.
  fake->on("POST", url("/device-link/poll"),
           http::FakeReply::json(
               200,
               Json{{"status", "success"},
                    {"data", Json{{"status", "approved"}, {"access_token", token("u4")}, {"refresh_token", nullptr}}}},
               cookie));
  // Uses the same cookie as the refused replies above, so the null in the body is what lets it
  // count.
  EXPECT_EQ(await(MyAPI::pollDeviceLink(MyAPI::beginAuthenticationAttempt(), "L", "s")), "approved");
  EXPECT_EQ(MyAPI::currentRefreshToken, "rc4");
}

TEST_F(DeviceLinkTest, AnApprovalWithARefreshTokenPast4096BytesAdoptsNothing) {
  // One byte past the limit, to pin the boundary itself.
  const std::string tooLong(4097, 'r');
  struct Case {
    const char* name;
    Json data;
    http::Headers headers;
  };
  http::Headers cookie;
  // 99 * 1024 is 101,376 bytes; the limit holds for the cookie as well as for the body.
  cookie.set("Set-Cookie", "refresh_token=" + std::string(99 * 1024, 'c') + "; Path=/; HttpOnly");
  const Case cases[] = {
      {"in the body", Json{{"status", "approved"}, {"access_token", token("u3")}, {"refresh_token", tooLong}}, {}},
      {"from Set-Cookie", Json{{"status", "approved"}, {"access_token", token("u3")}}, cookie},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake->on("POST", url("/device-link/poll"),
             http::FakeReply::json(200, Json{{"status", "success"}, {"data", c.data}}, c.headers));
    EXPECT_EQ(await(MyAPI::pollDeviceLink(MyAPI::beginAuthenticationAttempt(), "L", "s")), "error");
    EXPECT_FALSE(MyAPI::accessToken);
    EXPECT_FALSE(storage->stored("refresh_token"));
  }
}

TEST_F(DeviceLinkTest, AStaleAttemptNeitherPollsNorAdopts) {
  const AuthenticationAttempt first = MyAPI::beginAuthenticationAttempt();
  MyAPI::beginAuthenticationAttempt();
  EXPECT_EQ(await(MyAPI::pollDeviceLink(first, "L", "s")), "error");
  EXPECT_TRUE(fake->requests().empty());

  // Cancelled while the poll is out: the approval is dropped, nothing is stored.
  fake->on("POST", url("/device-link/poll"),
           success(Json{{"status", "approved"}, {"access_token", token("u9")}}).after(1s));
  AuthenticationAttempt attempt = MyAPI::beginAuthenticationAttempt();
  auto poll = MyAPI::pollDeviceLink(attempt, "L", "s");
  executor.advance(300ms);
  // At 300 ms of the 1 s delay the poll is still out, so the approval arrives for an attempt that
  // is already cancelled.
  attempt.cancel();
  EXPECT_EQ(await(poll), "error");
  EXPECT_FALSE(MyAPI::accessToken);
  EXPECT_FALSE(storage->stored("access_token"));
  EXPECT_FALSE(attempt.completed());
}

TEST_F(DeviceLinkTest, WithoutASessionStoreNothingIsAdopted) {
  // The reply is a good approval; the absent store alone turns it into "error", and the token is
  // not kept in memory either.
  MyAPI::hooks().session = nullptr;
  fake->on("POST", url("/device-link/poll"), success(Json{{"status", "approved"}, {"access_token", token("u1")}}));
  EXPECT_EQ(await(MyAPI::pollDeviceLink(MyAPI::beginAuthenticationAttempt(), "L", "s")), "error");
  EXPECT_FALSE(MyAPI::accessToken);
}

TEST_F(DeviceLinkTest, AStoreThatCannotKeepTheTokensLeavesTheSessionAlone) {
  // Both the storage and the file writes are made to fail, so no place is left that could keep the
  // tokens.
  storage->setFaults({.refuseWrites = true});
  files->failAlways(FileOp::write, "");
  fake->on("POST", url("/device-link/poll"), success(Json{{"status", "approved"}, {"access_token", token("u1")}}));
  const int revision = MyAPI::accountRevision().value();
  EXPECT_EQ(await(MyAPI::pollDeviceLink(MyAPI::beginAuthenticationAttempt(), "L", "s")), "error");
  EXPECT_FALSE(MyAPI::accessToken);
  // An unmoved revision means that its listeners are not told of a sign-in that did not last.
  EXPECT_EQ(MyAPI::accountRevision().value(), revision);
}

}  // namespace
}  // namespace korvel::app
