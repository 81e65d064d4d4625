#include <gtest/gtest.h>

#include "app/services/api/account_session.h"
#include "app/services/api/tests/account_test_world.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using json::Json;

struct IdCase {
  Json id;
  std::int64_t expected;
  friend void PrintTo(const IdCase& c, std::ostream* os) { *os << c.id.dump(); }
};

class AccountSessionIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(AccountSessionIdTest, IdsAreIntegersOrTextsThatParse) {
  EXPECT_EQ(AccountSession::fromJson(Json{{"id", GetParam().id}}).id, GetParam().expected) << GetParam().id.dump();
}

INSTANTIATE_TEST_SUITE_P(Ids, AccountSessionIdTest,
                         ::testing::Values(IdCase{17, 17}, IdCase{"18", 18}, IdCase{" 19 ", 19}, IdCase{"-3", -3},
                                           IdCase{"12abc", 0}, IdCase{"", 0}, IdCase{3.5, 0}, IdCase{true, 0},
                                           IdCase{nullptr, 0}, IdCase{Json(18446744073709551615ull), 0},
                                           IdCase{"99999999999999999999", 0}));

TEST(AccountSessionTest, TextsAreTrimmedAndBlankOnesAbsent) {
  const AccountSession s = AccountSession::fromJson(Json{{"id", 1},
                                                         {"current", true},
                                                         {"login_method", "  password "},
                                                         {"platform", "   "},
                                                         {"app_version", 241},
                                                         {"install", nullptr},
                                                         {"device_name", "Desk PC"},
                                                         {"ip", ""}});
  EXPECT_TRUE(s.current);
  EXPECT_EQ(s.loginMethod, "password");
  EXPECT_FALSE(s.platform);
  EXPECT_EQ(s.appVersion, "241");
  EXPECT_FALSE(s.install);
  EXPECT_EQ(s.deviceName, "Desk PC");
  EXPECT_FALSE(s.ip);
}

TEST(AccountSessionTest, OnlyJsonTrueMarksTheCurrentSession) {
  for (const Json& value : {Json("true"), Json(1), Json(nullptr), Json(false)}) {
    EXPECT_FALSE(AccountSession::fromJson(Json{{"current", value}}).current) << value.dump();
  }
}

TEST(AccountSessionTest, TimesThatAreMissingOrBadAreAbsent) {
  const AccountSession s = AccountSession::fromJson(
      Json{{"created_at", "2026-03-04T05:06:07Z"}, {"last_seen_at", "2026-02-30T00:00:00Z"}});
  EXPECT_EQ(s.createdAt, time::parseIso8601("2026-03-04T05:06:07Z"));
  EXPECT_FALSE(s.lastSeenAt);
  for (const Json& value : {Json(""), Json("yesterday"), Json(1700000000), Json(nullptr)}) {
    EXPECT_FALSE(AccountSession::fromJson(Json{{"created_at", value}}).createdAt) << value.dump();
  }
  EXPECT_FALSE(AccountSession::fromJson(Json::object()).lastSeenAt);
  EXPECT_EQ(AccountSession::fromJson(Json::array()), AccountSession{});
}

class AccountSessionsCallTest : public testing::AccountTestWorld {
 protected:
  AccountSessionsCallTest() {
    signIn(token("u1", "a"), "r1");
    refreshed = token("u1", "b");
  }
};

TEST_F(AccountSessionsCallTest, ListingRefreshesFirstAndSendsTheNewToken) {
  fake->on("GET", url("/account/sessions"),
           success(Json::array({Json{{"id", "7"}, {"current", true}}, Json("junk"), Json{{"id", 8}}})));
  DataOrFailure<std::vector<AccountSession>> r = await(MyAPI::getAccountSessions());
  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  ASSERT_EQ(r.data()->size(), 2u) << "elements that are not objects are skipped";
  EXPECT_EQ((*r.data())[0].id, 7);
  EXPECT_TRUE((*r.data())[0].current);
  EXPECT_EQ((*r.data())[1].id, 8);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(fake->requests().back().headers.value("Authorization"), "Bearer " + *refreshed);
}

TEST_F(AccountSessionsCallTest, ABareArrayIsAListToo) {
  fake->on("GET", url("/account/sessions"), http::FakeReply::json(200, Json::array({Json{{"id", 3}}})));
  DataOrFailure<std::vector<AccountSession>> r = await(MyAPI::getAccountSessions());
  ASSERT_TRUE(r.isSuccess());
  EXPECT_EQ(r.data()->at(0).id, 3);
}

TEST_F(AccountSessionsCallTest, AFailedRefreshIsTheFailureAndNothingIsSent) {
  refreshed.reset();
  DataOrFailure<std::vector<AccountSession>> r = await(MyAPI::getAccountSessions());
  EXPECT_EQ(r.message(), "refresh refused");
  EXPECT_TRUE(fake->requests().empty());
}

struct ListFailureCase {
  const char* name;
  http::FakeReply reply;
  std::string message;
  friend void PrintTo(const ListFailureCase& c, std::ostream* os) { *os << c.name; }
};

class AccountSessionsFailureTest : public AccountSessionsCallTest,
                                   public ::testing::WithParamInterface<ListFailureCase> {};

TEST_P(AccountSessionsFailureTest, FailuresCarryTheServersTextOrOurs) {
  fake->on("GET", url("/account/sessions"), GetParam().reply);
  DataOrFailure<std::vector<AccountSession>> r = await(MyAPI::getAccountSessions());
  EXPECT_FALSE(r.isSuccess());
  EXPECT_EQ(r.message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AccountSessionsFailureTest,
    ::testing::Values(
        ListFailureCase{"NoList", http::FakeReply::json(200, Json{{"status", "success"}, {"message", "no list"}}),
                        "no list"},
        ListFailureCase{"NoListNoMessage", http::FakeReply::json(200, Json{{"data", Json::object()}}),
                        "<unexpected_error>"},
        ListFailureCase{"ServerError", http::FakeReply::json(500, Json{{"message", "ignored"}}),
                        "<500_internal_server_error_unexpected_server_error>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountSessionsCallTest, RevokingOneSessionDeletesIt) {
  fake->on("DELETE", url("/account/sessions/42"), success(Json::object()));
  EXPECT_TRUE(await(MyAPI::revokeAccountSession(42)).isSuccess());
  EXPECT_EQ(fake->requestCount("DELETE", url("/account/sessions/42")), 1u);
}

TEST_F(AccountSessionsCallTest, ARevokeFailureCarriesTheServersMessage) {
  fake->on("DELETE", url("/account/sessions/5"), http::FakeReply::json(404, Json{{"message", "no such session"}}));
  EXPECT_EQ(await(MyAPI::revokeAccountSession(5)).message(), "no such session");
  fake->on("DELETE", url("/account/sessions/6"), http::FakeReply::text(502, "bad gateway"));
  EXPECT_EQ(await(MyAPI::revokeAccountSession(6)).message(), MyAPI::_getErrorMessage(502));
}

TEST_F(AccountSessionsCallTest, ARevokeAnswered401IsRetriedOnceAfterARefresh) {
  fake->once("DELETE", url("/account/sessions/9"), http::FakeReply::json(401, Json::object()));
  fake->on("DELETE", url("/account/sessions/9"), success(Json::object()));
  EXPECT_TRUE(await(MyAPI::revokeAccountSession(9)).isSuccess());
  EXPECT_EQ(fake->requestCount("DELETE", url("/account/sessions/9")), 2u);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(AccountSessionsCallTest, ARevoke401WhoseRefreshFailsGivesTheRefreshsMessage) {
  refreshed.reset();
  fake->on("DELETE", url("/account/sessions/9"), http::FakeReply::json(401, Json::object()));
  EXPECT_EQ(await(MyAPI::revokeAccountSession(9)).message(), "refresh refused");
  EXPECT_EQ(fake->requestCount("DELETE", url("/account/sessions/9")), 1u);
}

struct CountCase {
  Json body;
  int expected;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.body.dump(); }
};

class RevokeOthersCountTest : public AccountSessionsCallTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RevokeOthersCountTest, TheCountIsReadFromTheBodyOrItsData) {
  fake->on("POST", url("/account/sessions/revoke-others"), http::FakeReply::json(200, GetParam().body));
  DataOrFailure<int> r = await(MyAPI::revokeOtherAccountSessions());
  ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
  EXPECT_EQ(*r.data(), GetParam().expected) << GetParam().body.dump();
}

INSTANTIATE_TEST_SUITE_P(Bodies, RevokeOthersCountTest,
                         ::testing::Values(CountCase{Json{{"revoked", 2}}, 2},
                                           CountCase{Json{{"data", Json{{"revoked", "3"}}}}, 3},
                                           CountCase{Json{{"revoked", 1}, {"data", Json{{"revoked", 9}}}}, 1},
                                           CountCase{Json{{"revoked", "many"}}, 0},
                                           CountCase{Json{{"status", "success"}}, 0},
                                           CountCase{Json{{"revoked", -4}}, 0}));

}  // namespace
}  // namespace korvel::app
