// The outside-server calls over real TLS against the local backend: a claimed server joins
// the account and stays there until it is deleted, every failure reads one fixed text, and
// the token is refreshed before a claim when it is about to expire.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/outside_servers/external_server_calls.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/outside_server_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::OutsideServerRoutes;
using korvel::testing::backend::RouteFault;

constexpr const char* kClaim = "/external-servers/claim";

class ExternalServerCallsTlsTest : public testing::RefreshingTlsTest {
 protected:
  // The backend runs its own module for these routes; going through it lets a test issue bootstrap
  // tokens and read how many claims were accepted.
  OutsideServerRoutes& routes() { return server->serviceApi().module<OutsideServerRoutes>(); }

  // Looks in the backend's own state, under its lock, so a test checks what the server holds and
  // not what the call reported.
  bool accountHas(const std::string& id) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    return state.service(lock, id) != nullptr;
  }

  // Copies the server's request log and walks it from the newest entry back, so repeated calls to
  // one route give the latest. The pointer leads into that copy: the next call replaces the log
  // and leaves earlier pointers dangling. Gives nullptr when nothing matches.
  const korvel::testing::backend::ReceivedRequest* last(const std::string& method, const std::string& route) {
    seen = server->requests();
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->method == method && it->route == route) return &*it;
    }
    return nullptr;
  }

  // A member and not a local of last(), because the pointer last() returns must outlive the call.
  std::vector<korvel::testing::backend::ReceivedRequest> seen;
};

TEST_F(ExternalServerCallsTlsTest, AClaimedServerStaysOnTheAccountUntilDeleted) {
  routes().issueBootstrap("bs-one-time", "Garage box");
  DataOrFailure<ActiveServicePtr> claimed = wait(claimExternalServer("bs-one-time"));
  ASSERT_TRUE(claimed.isSuccess()) << claimed.message().value_or("");
  const ActiveServicePtr service = *claimed.data();
  EXPECT_TRUE(service->isExternal());
  EXPECT_FALSE(service->canManageInKorvel());
  const auto* request = last("POST", kClaim);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->header("Authorization"), "Bearer " + *MyAPI::accessToken);
  // Both sides are compared as parsed JSON, so spacing does not matter, while an extra field in
  // the body would fail the test.
  EXPECT_EQ(json::readBounded(request->body, 1024), (json::Json{{"bootstrap", "bs-one-time"}}));
  EXPECT_TRUE(accountHas(service->id()));

  // The token is used once.
  DataOrFailure<ActiveServicePtr> again = wait(claimExternalServer("bs-one-time"));
  EXPECT_EQ(again.message(), MyAPI::tr("external_server_unavailable"));
  EXPECT_FALSE(again.data().has_value());
  // Still one after two calls: the second was refused by the backend and did not count as a claim.
  EXPECT_EQ(routes().claims(), 1);
  EXPECT_TRUE(accountHas(service->id())) << "still there for the next call";

  DataOrFailure<bool> deleted = wait(deleteExternalServer(service->id()));
  ASSERT_TRUE(deleted.isSuccess()) << deleted.message().value_or("");
  EXPECT_EQ(deleted.data(), std::optional<bool>(true));
  // This call refreshes the request log, so the pointer taken for the claim above must not be used
  // from here on.
  EXPECT_NE(last("DELETE", "/external-servers/" + service->id()), nullptr);
  EXPECT_FALSE(accountHas(service->id()));

  DataOrFailure<bool> gone = wait(deleteExternalServer(service->id()));
  EXPECT_EQ(gone.message(), MyAPI::tr("external_server_delete_failed")) << "404 for a server no longer there";
  // An id the account does hold, as the last check confirms; the delete route must refuse it and
  // leave it in place.
  DataOrFailure<bool> own = wait(deleteExternalServer("1001"));
  EXPECT_EQ(own.message(), MyAPI::tr("external_server_delete_failed")) << "the account's own service is no outside server";
  EXPECT_TRUE(accountHas("1001"));
}

TEST_F(ExternalServerCallsTlsTest, EveryFailedClaimReadsTheSameText) {
  struct Case {
    const char* name;
    RouteFault fault;
  };
  // The first case sets an empty fault, so the backend itself turns down a token that was never
  // issued. The size case pads the answer to one byte more than kClaimReplyBytes, so the padding
  // alone breaks the bound.
  const std::vector<Case> cases = {
      {"an unknown token", {}},
      {"a 401", {.status = 401, .times = 1}},
      {"a server error", {.status = 503, .times = 1}},
      {"an answer over its bound", {.paddingBytes = kClaimReplyBytes + 1, .times = 1}},
      {"no answer", {.dropConnection = true, .times = 1}},
  };
  for (const Case& c : cases) {
    // The log is emptied for each case, so the refresh count below belongs to this case alone.
    server->clearRequests();
    server->setFault("POST", kClaim, c.fault);
    DataOrFailure<ActiveServicePtr> result = wait(claimExternalServer("bs-unknown"));
    server->clearFaults();
    EXPECT_EQ(result.message(), MyAPI::tr("external_server_unavailable")) << c.name;
    // This matters most for the 401: refreshing the token and sending the claim again would show
    // up here as a refresh request.
    EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 0u) << c.name << ": a claim is not repeated";
  }
}

TEST_F(ExternalServerCallsTlsTest, TheAnswersDataIsTheServiceWhateverItsStatus) {
  // The "error" status in the body is ignored: an HTTP 200 with an object under "data" is enough
  // for success.
  server->setRoute("POST", kClaim, R"({"status":"error","data":{"id":"ext-9","access":"external"}})", 200);
  DataOrFailure<ActiveServicePtr> claimed = wait(claimExternalServer("bs-any"));
  ASSERT_TRUE(claimed.isSuccess()) << claimed.message().value_or("");
  EXPECT_EQ((*claimed.data())->id(), "ext-9");

  // Here the status says success, but "data" is an array around the same object, and the claim
  // fails. The shape of the data decides, not the status word.
  server->setRoute("POST", kClaim, R"({"status":"success","data":[{"id":"ext-9"}]})", 200);
  EXPECT_EQ(wait(claimExternalServer("bs-any")).message(), MyAPI::tr("external_server_unavailable"));
}

TEST_F(ExternalServerCallsTlsTest, ATokenAboutToExpireIsRefreshedBeforeTheClaim) {
  // The token has 30 seconds left and the same owner as before, so the session stays on one
  // account and only the expiry can prompt a refresh.
  MyAPI::_adoptTokens(testing::accessTokenOf(kRefreshOwner, std::chrono::seconds(30)), std::string("rt-fixture-0001"));
  // The stored token is made equal to the one in memory, so both describe the same expiring
  // session.
  storage->seed("access_token", *MyAPI::accessToken);
  // Copied now because the refresh replaces MyAPI::accessToken, and the old value is needed for
  // the comparison at the end.
  const std::string expiring = *MyAPI::accessToken;
  routes().issueBootstrap("bs-fresh");
  DataOrFailure<ActiveServicePtr> claimed = wait(claimExternalServer("bs-fresh"));
  ASSERT_TRUE(claimed.isSuccess()) << claimed.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  const auto* request = last("POST", kClaim);
  ASSERT_NE(request, nullptr);
  EXPECT_NE(request->header("Authorization"), "Bearer " + expiring) << "sent with the refreshed token";
  EXPECT_EQ(request->header("Authorization"), "Bearer " + *MyAPI::accessToken);
}

TEST_F(ExternalServerCallsTlsTest, AnAnswerForAnotherAccountIsDropped) {
  routes().issueBootstrap("bs-late");
  // The 200 ms delay keeps the answer outstanding long enough to switch accounts while the claim
  // is under way.
  server->setFault("POST", kClaim, RouteFault{.delay = std::chrono::milliseconds(200)});
  toolkit::async::Future<DataOrFailure<ActiveServicePtr>> pending = claimExternalServer("bs-late").future();
  // The switch must wait until the server has received the request; earlier, the claim could still
  // be sent under the new account and the test would prove nothing.
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("POST", kClaim) == 1; }));
  // A token of a different owner, valid for an hour: the account changes, and expiry plays no
  // part.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().message(), MyAPI::tr("external_server_unavailable")) << "even though the server answered 200";
  EXPECT_FALSE(pending.value().data().has_value());
}

TEST_F(ExternalServerCallsTlsTest, NothingIsSentWithoutAnAccountOrWithAnUnusableArgument) {
  struct Case {
    const char* name;
    bool signedIn;
    std::string serviceId;
    std::string message;
  };
  // The signed-out case uses a valid id and the other two are signed in, so each row has just one
  // reason to fail. The argument errors are fixed English texts, while the signed-out one is
  // translated.
  const std::vector<Case> cases = {
      {"signed out", false, "ext-1", MyAPI::tr("unauthorized_please_try_again")},
      {"an empty id", true, "", "service_id is required"},
      {"a dot segment", true, "..", "service_id is invalid"},
  };
  // Kept so that each pass can put the token back after the signed-out case clears it; the
  // oversized claim at the end also needs a signed-in user.
  const std::optional<std::string> token = MyAPI::accessToken;
  for (const Case& c : cases) {
    server->clearRequests();
    if (!c.signedIn) MyAPI::accessToken.reset();
    EXPECT_EQ(wait(deleteExternalServer(c.serviceId)).message(), c.message) << c.name;
    // Only the signed-out row applies to a claim, which takes no service id.
    if (!c.signedIn) {
      EXPECT_EQ(wait(claimExternalServer("bs")).message(), c.message) << c.name;
    }
    MyAPI::accessToken = token;
    EXPECT_TRUE(server->requests().empty()) << c.name;
  }
  server->clearRequests();
  // One byte over the limit. The caller gets the same text as for a claim the server refused, and
  // only the empty request log tells them apart.
  EXPECT_EQ(wait(claimExternalServer(std::string(kMaxBootstrapTokenBytes + 1, 'b'))).message(),
            MyAPI::tr("external_server_unavailable"));
  EXPECT_TRUE(server->requests().empty()) << "an oversized link token is not sent";
}

TEST_F(ExternalServerCallsTlsTest, OnlyA200ConfirmsADeletion) {
  // Both are success codes in HTTP, yet neither counts as a deletion. Each status gets its own id,
  // such as ext-204, and so its own route.
  for (const int status : {204, 202}) {
    const std::string id = "ext-" + std::to_string(status);
    server->setRoute("DELETE", "/external-servers/" + id, status == 204 ? "null" : R"({"status":"success"})", status);
    EXPECT_EQ(wait(deleteExternalServer(id)).message(), MyAPI::tr("external_server_delete_failed")) << status;
    // Exactly one request: the unconfirmed deletion was sent, and it was not tried again.
    EXPECT_EQ(server->requestCount("DELETE", "/external-servers/" + id), 1u) << status;
  }
}

}  // namespace
}  // namespace korvel::app
