// The outside-client link calls and the guest protocol lock over real TLS against the local
// backend: what each sends, the backend keeping the link, its devices and the lock for the
// next call, the paid-only refusal as the one unrecorded failure, and ids refused before any
// request.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/call_results/handled_failure_record.h"
#include "app/services/client_link/guest_protocol_lock.h"
#include "app/services/client_link/rire_link_calls.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/client_link_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::ClientLinkRoutes;
using korvel::testing::backend::RouteFault;

constexpr const char* kService = "1002";
constexpr const char* kLinkRoute = "/services/1002/sub-link";

// Adds a recorder for handled failures to the TLS setup, so a test can check both what a call
// returned and whether its failure was reported.
class ClientLinkCallsTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    // Without an active base setup no hooks are installed, and TearDown tests the same flag so
    // that it does not put back hooks that were never saved.
    if (!active) return;
    // The recorder captures this fixture, so the previous hooks have to be restored before the
    // fixture is destroyed.
    previousHooks = setHandledFailureHooks({.record = [this](const std::string&, const json::Json& parameters,
                                                             const std::exception_ptr&) { recorded.push_back(parameters); }});
  }
  void TearDown() override {
    if (active) setHandledFailureHooks(previousHooks);
    RefreshingTlsTest::TearDown();
  }

  ClientLinkRoutes& routes() { return server->serviceApi().module<ClientLinkRoutes>(); }

  // Returns a copy of the newest request, or an empty one when nothing has arrived, so a failed
  // expectation does not read past an empty list.
  korvel::testing::backend::ReceivedRequest lastRequest() {
    const auto seen = server->requests();
    return seen.empty() ? korvel::testing::backend::ReceivedRequest{} : seen.back();
  }

  // Copies the module's record while the state is locked. The lock ends with this function, so the
  // caller holds a snapshot and has to call again to see later changes.
  json::Json clientLinkRecord() {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    return state.module(lock, ClientLinkRoutes::kModule);
  }

  HandledFailureHooks previousHooks;
  // One entry for each reported failure, holding the parameters it was reported with.
  std::vector<json::Json> recorded;
};

TEST_F(ClientLinkCallsTlsTest, TheLinkItsRotationAndItsDevicesStaySoOnTheBackend) {
  // The two devices differ on purpose: the first has a model to be trimmed, the second an empty
  // model, so its title falls back to the system, and a date that does not parse.
  routes().addDevice(server->serviceApi().state(), kService, 11, {{"device_model", " Pixel 8 "}});
  routes().addDevice(server->serviceApi().state(), kService, 12,
                     {{"device_os", "Windows"}, {"os_version", "11"}, {"device_model", ""}, {"last_seen_at", "soon"}});
  DataOrFailure<RireSubLink> first = wait(getServiceRireLink(kService));
  ASSERT_TRUE(first.isSuccess()) << first.message().value_or("");
  // Kept as a copy because the later calls replace the newest request.
  const korvel::testing::backend::ReceivedRequest read = lastRequest();
  EXPECT_EQ(read.method, "GET");
  EXPECT_EQ(read.route, kLinkRoute);
  EXPECT_EQ(read.header("Authorization"), "Bearer " + *MyAPI::accessToken);
  EXPECT_EQ(read.body, "");
  const RireSubLink& link = *first.data();
  EXPECT_EQ(link.tokenVersion, 1);
  EXPECT_EQ(link.rireDeeplink, "rire://add/" + link.rireUrl);
  EXPECT_EQ(link.hwidLimit, ClientLinkRoutes::kDeviceLimit);
  EXPECT_EQ(link.hwidUsed, 2);
  EXPECT_EQ(link.serviceId, kService);
  ASSERT_EQ(link.devices.size(), 2u);
  EXPECT_EQ(link.devices[0].displayTitle(), "Pixel 8");
  EXPECT_TRUE(link.devices[0].lastSeenAt.has_value());
  EXPECT_EQ(link.devices[1].displayTitle(), "Windows");
  EXPECT_EQ(link.devices[1].osLabel(), "Windows 11");
  EXPECT_FALSE(link.devices[1].lastSeenAt.has_value()) << "a date that does not parse";

  DataOrFailure<> removed = wait(removeServiceRireDevice(kService, 11));
  ASSERT_TRUE(removed.isSuccess()) << removed.message().value_or("");
  EXPECT_EQ(lastRequest().method, "DELETE");
  // The device id is the last part of the path, after the link's own route.
  EXPECT_EQ(lastRequest().route, std::string(kLinkRoute) + "/devices/11");
  DataOrFailure<RireSubLink> after = wait(getServiceRireLink(kService));
  ASSERT_TRUE(after.isSuccess());
  ASSERT_EQ(after.data()->devices.size(), 1u);
  // Device 12 is the one left, and the used count falls from 2 to 1 with it.
  EXPECT_EQ(after.data()->devices[0].id, 12);
  EXPECT_EQ(after.data()->hwidUsed, 1);

  // Removing the same device twice is a failure, not a silent success, and it is the one entry
  // that the recorder holds at the end.
  DataOrFailure<> again = wait(removeServiceRireDevice(kService, 11));
  EXPECT_EQ(again.code(), std::optional<std::string>("device_not_found"));
  EXPECT_EQ(again.message(), std::optional<std::string>("No such device on this link")) << "the body's message";

  DataOrFailure<RireSubLink> rotated = wait(rotateServiceRireLink(kService));
  ASSERT_TRUE(rotated.isSuccess()) << rotated.message().value_or("");
  EXPECT_EQ(lastRequest().route, std::string(kLinkRoute) + "/rotate");
  EXPECT_EQ(rotated.data()->tokenVersion, 2);
  EXPECT_NE(rotated.data()->token, link.token);
  // The two reads are the ones made by this test before the rotation. A third would mean that the
  // rotation fetched the link again although its answer held it.
  EXPECT_EQ(server->requestCount("GET", kLinkRoute), 2u) << "the rotation's answer carried the link";
  DataOrFailure<RireSubLink> reread = wait(getServiceRireLink(kService));
  EXPECT_EQ(reread.data()->token, rotated.data()->token) << "the rotated link is the one kept";
  // Rotating also emptied the device list: device 12 was still on the link before it.
  EXPECT_TRUE(reread.data()->devices.empty());
  EXPECT_EQ(recorded.size(), 1u) << "only the missing device was recorded";
}

TEST_F(ClientLinkCallsTlsTest, ThePaidOnlyRefusalIsTheOneUnrecordedFailure) {
  // The backend itself refuses this service, so the refusal travels the same way as any other
  // answer. The call replaces its text with the translated paywall title but keeps the code, by
  // which a caller can tell the paywall apart.
  routes().setPaidOnly(kService);
  DataOrFailure<RireSubLink> refused = wait(getServiceRireLink(kService));
  EXPECT_EQ(refused.message(), MyAPI::tr("rire_free_paywall_title"));
  EXPECT_EQ(refused.code(), std::optional<std::string>(kSubLinkPaidOnly));
  EXPECT_TRUE(recorded.empty()) << "the paywall is not a handled failure";

  // Rotation has no paid-only reading: a plain failure with the backend's code.
  const std::string rotate = std::string(kLinkRoute) + "/rotate";
  // The same status and code as a paywall, but on the rotation: here the backend's own message is
  // passed on and the failure is recorded.
  server->setFault("POST", rotate, RouteFault{.status = 403, .refusalCode = kSubLinkPaidOnly, .refusalMessage = "Paid only"});
  DataOrFailure<RireSubLink> rotation = wait(rotateServiceRireLink(kService));
  server->clearFaults();
  EXPECT_EQ(rotation.message(), std::optional<std::string>("Paid only"));
  EXPECT_EQ(rotation.code(), std::optional<std::string>(kSubLinkPaidOnly));
  EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(ClientLinkCallsTlsTest, ReadingMapsEveryAnswer) {
  struct Case {
    const char* name;
    std::string service;
    int status;
    std::string body;
    std::string message;  // empty: the paywall
    std::optional<std::string> code;
    bool recorded;
  };
  // The paywall is read from the 403 and 201 rows, even when the refusal's name is only part of
  // the message. A 402 with the same code stays a recorded failure with its own message, or the
  // text for its status when it has none. In the 409 row the blank "error" gives no message, while
  // the code is still found inside "data".
  const std::vector<Case> cases = {
      {"403 naming the refusal only in its message", "s-1", 403,
       R"({"status":"error","message":"This link is sub_link_paid_only for now"})", "", kSubLinkPaidOnly, false},
      {"402 with the refusal's code", "s-2", 402, R"({"status":"error","message":"Pay first","error_code":"sub_link_paid_only"})",
       "Pay first", kSubLinkPaidOnly, true},
      {"402 without a message", "s-3", 402, R"({"error_code":"sub_link_paid_only"})", MyAPI::_getErrorMessage(402),
       kSubLinkPaidOnly, true},
      {"200 whose data is a list", "s-4", 200, R"({"status":"success","data":[]})", MyAPI::tr("unexpected_error"),
       std::nullopt, true},
      {"201 naming the refusal", "s-5", 201, R"({"code":"sub_link_paid_only"})", "", kSubLinkPaidOnly, false},
      {"a blank error with a code inside the data", "s-6", 409, R"({"error":" ","data":{"code":"link_locked"}})",
       MyAPI::_getErrorMessage(409), "link_locked", true},
      {"503 without a body message", "s-7", 503, R"({"status":"error"})", MyAPI::tr("server_temporarily_unavailable"),
       std::nullopt, true},
  };
  for (const Case& c : cases) {
    // Emptied for each row because the check below counts the failures of a single call.
    recorded.clear();
    // Each row has its own service id, so a prepared answer does not affect the other rows.
    server->setRoute("GET", "/services/" + c.service + "/sub-link", c.body, c.status);
    DataOrFailure<RireSubLink> result = wait(getServiceRireLink(c.service));
    EXPECT_EQ(result.message(), c.message.empty() ? MyAPI::tr("rire_free_paywall_title") : c.message) << c.name;
    EXPECT_EQ(result.code(), c.code) << c.name;
    EXPECT_EQ(recorded.size(), c.recorded ? 1u : 0u) << c.name;
  }
}

TEST_F(ClientLinkCallsTlsTest, TheBackendsRouteSummaryAndUpgradeAddressReachTheLinkAndAnUnreadableSummaryFails) {
  // The blank city is dropped, which leaves "mow" with two countries, so the total checked below
  // is 1 times 2. The address is sent with spaces around it to show that it arrives trimmed.
  routes().setLinkExtras(kService, {{"multi_route_x2", true},
                                    {"upgrade_checkout_url", " https://pay.korvel.test/x2 "},
                                    {"routes_summary", {{"entry_cities", {"MOW", " "}}, {"exit_countries", {"de", "nl"}}}}});
  DataOrFailure<RireSubLink> link = wait(getServiceRireLink(kService));
  ASSERT_TRUE(link.isSuccess()) << link.message().value_or("");
  EXPECT_TRUE(link.data()->multiRouteX2);
  EXPECT_EQ(link.data()->upgradeCheckoutUrl, std::optional<std::string>("https://pay.korvel.test/x2"));
  ASSERT_TRUE(link.data()->routesSummary.has_value());
  EXPECT_EQ(link.data()->routesSummary->entryCities, std::vector<std::string>{"mow"});
  EXPECT_EQ(link.data()->routesSummary->totalRoutes, 2);
  DataOrFailure<RireSubLink> rotated = wait(rotateServiceRireLink(kService));
  EXPECT_TRUE(rotated.data()->multiRouteX2) << "the rotated link keeps its routes";

  // A text in place of the city list makes the link unreadable. The calls turn that into an
  // ordinary failure with the general message, for the read and for the rotation alike, and no
  // exception reaches the caller.
  routes().setLinkExtras(kService, {{"routes_summary", {{"entry_cities", "mow"}}}});
  DataOrFailure<RireSubLink> unreadable = wait(getServiceRireLink(kService));
  EXPECT_FALSE(unreadable.isSuccess());
  EXPECT_EQ(unreadable.message(), MyAPI::tr("unexpected_error"));
  EXPECT_FALSE(wait(rotateServiceRireLink(kService)).isSuccess());
}

TEST_F(ClientLinkCallsTlsTest, A401IsRefreshedOnceAndRepeatedOnce) {
  // The fault answers once, so the read goes 401, refresh, repeat: one refresh and two reads.
  server->setFault("GET", kLinkRoute, RouteFault{.status = 401, .times = 1});
  DataOrFailure<RireSubLink> link = wait(getServiceRireLink(kService));
  EXPECT_TRUE(link.isSuccess()) << link.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  EXPECT_EQ(server->requestCount("GET", kLinkRoute), 2u);

  // Without this the counts of the first half would be added to those below.
  server->clearRequests();
  // Two faults use up the first try and its repeat. The second 401 is final, so there is still one
  // refresh and the call cannot loop.
  server->setFault("GET", kLinkRoute, RouteFault{.status = 401, .times = 2});
  DataOrFailure<RireSubLink> twice = wait(getServiceRireLink(kService));
  EXPECT_EQ(twice.message(), std::optional<std::string>("Test backend fault 401")) << "the repeat's answer, not another refresh";
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  EXPECT_EQ(server->requestCount("GET", kLinkRoute), 2u);
}

TEST_F(ClientLinkCallsTlsTest, ARotationWithoutTheNewLinkReadsItBack) {
  // The answer reports success but holds no link, so the rotation has to make one read of its own
  // to return a token.
  server->setRoute("POST", std::string(kLinkRoute) + "/rotate", R"({"status":"success","data":{}})", 200);
  DataOrFailure<RireSubLink> rotated = wait(rotateServiceRireLink(kService));
  ASSERT_TRUE(rotated.isSuccess()) << rotated.message().value_or("");
  EXPECT_EQ(server->requestCount("GET", kLinkRoute), 1u);
  EXPECT_FALSE(rotated.data()->token.empty());

  // A 202 does not count as done: its message is handed on when it has one, and the removal below,
  // whose body is empty, gets the general text.
  server->setRoute("POST", "/services/1003/sub-link/rotate", R"({"status":"success","message":"Queued"})", 202);
  EXPECT_EQ(wait(rotateServiceRireLink("1003")).message(), std::optional<std::string>("Queued"));
  server->setRoute("DELETE", std::string(kLinkRoute) + "/devices/9", R"({})", 202);
  EXPECT_EQ(wait(removeServiceRireDevice(kService, 9)).message(), MyAPI::tr("unexpected_error"));
}

TEST_F(ClientLinkCallsTlsTest, IdsThatCannotStandInAPathAreRefusedBeforeAnyRequest) {
  struct Case {
    std::string service;
    std::string message;
  };
  // An empty id has its own message. The others hold a slash, a question mark or a space, which
  // would change the path or break it: "1002?x=1" would turn the rest of the route into a query.
  const std::vector<Case> cases = {
      {"", "service_id is required"},
      {"../account", "service_id is invalid"},
      {"1002?x=1", "service_id is invalid"},
      {"svc 1002", "service_id is invalid"},
  };
  for (const Case& c : cases) {
    // The device id is valid here, so the refusal can come only from the service id. All four
    // calls are expected to give the same message.
    EXPECT_EQ(wait(removeServiceRireDevice(c.service, 1)).message(), c.message) << c.service;
    EXPECT_EQ(wait(getServiceRireLink(c.service)).message(), c.message) << c.service;
    EXPECT_EQ(wait(rotateServiceRireLink(c.service)).message(), c.message) << c.service;
    EXPECT_EQ(wait(setGuestProtocolLock({.locked = true, .serviceId = c.service})).message(), c.message) << c.service;
  }
  // The refusals alone do not prove that the ids were checked locally; the empty request list
  // does.
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(ClientLinkCallsTlsTest, TheGuestLockIsKeptAndEveryStatusIsRead) {
  DataOrFailure<bool> locked = wait(setGuestProtocolLock({.locked = true, .serviceId = kService}));
  ASSERT_TRUE(locked.isSuccess()) << locked.message().value_or("");
  EXPECT_EQ(locked.data(), std::optional<bool>(true));
  // Copied before the unlocking call below, which becomes the newest request.
  const korvel::testing::backend::ReceivedRequest sent = lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.route, "/services/1002/guest-protocol-lock");
  EXPECT_EQ(sent.header("Accept"), "application/json");
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);
  // The body holds the flag alone; the service is named only by the path.
  EXPECT_EQ(json::readBounded(sent.body, 1024), (json::Json{{"locked", true}}));
  // Read from the backend's own record, so this checks what was stored and not just what the call
  // returned. The record is fetched again after unlocking because the first one was a copy.
  EXPECT_EQ(clientLinkRecord()["guest_locks"][kService], true);
  EXPECT_EQ(wait(setGuestProtocolLock({.locked = false, .serviceId = kService})).data(), std::optional<bool>(false));
  EXPECT_EQ(clientLinkRecord()["guest_locks"][kService], false);

  struct Case {
    const char* name;
    std::string service;
    std::optional<RouteFault> fault;
    // Empty means that the call is expected to succeed.
    std::string message;
  };
  // Unlike the link calls, this one does not pass on the backend's text: the 403 says "Not yours"
  // but the caller gets the general message. The 401 answers once, so the refresh and the repeat
  // bring a success.
  const std::vector<Case> cases = {
      {"a service shared with the account", "1004", std::nullopt, MyAPI::tr("unexpected_error")},
      {"a service the account does not have", "svc-9", std::nullopt, MyAPI::tr("unexpected_error")},
      {"403 with a message", "1001", RouteFault{.status = 403, .refusalCode = "x", .refusalMessage = "Not yours"},
       MyAPI::tr("unexpected_error")},
      {"a 401 whose refresh works", "1001", RouteFault{.status = 401, .times = 1}, ""},
  };
  for (const Case& c : cases) {
    if (c.fault) server->setFault("POST", "/services/" + c.service + "/guest-protocol-lock", *c.fault);
    DataOrFailure<bool> result = wait(setGuestProtocolLock({.locked = true, .serviceId = c.service}));
    // The last two rows use the same service, so a fault left behind by the 403 row could answer
    // the next one.
    server->clearFaults();
    if (c.message.empty()) {
      EXPECT_TRUE(result.isSuccess()) << c.name << ": " << result.message().value_or("");
    } else {
      EXPECT_EQ(result.message(), c.message) << c.name;
    }
  }
  // With no body to read the state from, the result is the value that was asked for.
  server->setRoute("POST", "/services/1003/guest-protocol-lock", "null", 204);
  EXPECT_EQ(wait(setGuestProtocolLock({.locked = true, .serviceId = "1003"})).data(), std::optional<bool>(true))
      << "204 without a body";

  server->clearRequests();
  // Without a token the call ends before anything is sent, with the message asking to sign in
  // again, and the cleared request list stays empty.
  MyAPI::accessToken.reset();
  EXPECT_EQ(wait(setGuestProtocolLock({.locked = true, .serviceId = kService})).message(),
            MyAPI::tr("session_expired_sign_in_again"));
  EXPECT_TRUE(server->requests().empty());
}

}  // namespace
}  // namespace korvel::app
