// The IP family calls against the local backend over real TLS: what the backend keeps after
// a change, the request each call sends, the refusals mapped to their texts, ids refused
// before any request, the one refresh after a 401, and the text without an answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/server_settings/ip_family_calls.h"
#include "app/services/server_settings/tests/tls/server_settings_tls_test.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;

// Adds the address of the IP family calls to the shared TLS fixture, so that faults, replaced
// answers and request counts all name the same route.
class IpFamilyTlsTest : public testing::ServerSettingsTlsTest {
 protected:
  const std::string route = "/services/" + kService + "/ip-family";
};

// The order of the calls matters: the backend moves from applying to applied as it is read, so a
// read added between the change and the last check would shift the outcome.
TEST_F(IpFamilyTlsTest, AChangeIsWhatTheNextReadAnswers) {
  DataOrFailure<IpFamilyPreference> before = wait(getIpFamily({.serviceId = kService}));
  ASSERT_TRUE(before.isSuccess()) << before.message().value_or("");
  // IPv4 on and IPv6 off is the starting point, which makes switching IPv6 on below a real change.
  EXPECT_TRUE(before.data()->ipv4Enabled);
  EXPECT_FALSE(before.data()->ipv6Enabled);
  EXPECT_EQ(lastRequest().method, "GET");
  EXPECT_EQ(lastRequest().header("Authorization"), "Bearer " + *MyAPI::accessToken);

  DataOrFailure<IpFamilyPreference> after =
      wait(setIpFamily({.serviceId = kService, .ipv4Enabled = true, .ipv6Enabled = true}));
  ASSERT_TRUE(after.isSuccess()) << after.message().value_or("");
  EXPECT_TRUE(after.data()->ipv6Enabled);
  // Taken before the reads further down, which become the last request in their turn.
  const auto sent = lastRequest();
  EXPECT_EQ(sent.method, "PUT");
  EXPECT_EQ(sent.route, route);
  // Comparing the whole text also proves that no other member is sent.
  EXPECT_EQ(lastBody().dump(), R"({"ipv4_enabled":true,"ipv6_enabled":true})");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("X-Korvel-Capabilities"), "draxo_extra_port");
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);

  // The server takes the change at once and applies it over the next reads: two still say
  // so with IPv6 not yet live, the third has it applied.
  EXPECT_TRUE(after.data()->ipFamilyApplying);
  // An explicit false, which differs from a server that does not say.
  EXPECT_EQ(after.data()->ipv6Active, std::optional<bool>(false));
  for (int applying = 0; applying < 2; ++applying) {
    DataOrFailure<IpFamilyPreference> read = wait(getIpFamily({.serviceId = kService}));
    ASSERT_TRUE(read.isSuccess());
    // Compares the whole preference with the change's answer, so a field that moves too early
    // fails here.
    EXPECT_EQ(*read.data(), *after.data()) << "read " << applying + 1;
  }
  DataOrFailure<IpFamilyPreference> read = wait(getIpFamily({.serviceId = kService}));
  ASSERT_TRUE(read.isSuccess());
  // The expected value is the change's answer with two fields altered; a difference in another
  // field would fail the comparison.
  IpFamilyPreference applied = *after.data();
  applied.ipFamilyApplying = false;
  applied.ipv6Active = true;
  EXPECT_EQ(*read.data(), applied);
}

TEST_F(IpFamilyTlsTest, RefusalsShowOnlyTheKnownCodesAsTheirOwnTexts) {
  // With this offer the backend refuses IPv6, which the second and third cases need.
  settingsRoutes().setIpFamilyOffer(server->serviceApi().state(), kService, false, false);
  struct Case {
    bool ipv4;
    bool ipv6;
    // None lets the backend refuse by its own rules; a fault replaces its answer.
    std::optional<RouteFault> fault;
    std::string message;
  };
  // With both families off, the rule that one is required is reported. "rate_limited" is a code
  // the app has no text for, so the general text appears and "Slow down" does not. Faults without
  // a code show their own message, and the one with status 200 is still a failure.
  const std::vector<Case> cases = {
      {false, false, std::nullopt, "ip_family_error_at_least_one_required"},
      {true, true, std::nullopt, "ip_family_error_ipv6_not_available"},
      {false, true, std::nullopt, "ip_family_error_ipv6_not_available"},
      {true, false, RouteFault{.status = 400, .refusalCode = "rate_limited", .refusalMessage = "Slow down"},
       "unexpected_error"},
      {true, false, RouteFault{.status = 403}, "Test backend fault 403"},
      {true, false, RouteFault{.status = 200}, "Test backend fault 200"},
  };
  for (const Case& c : cases) {
    if (c.fault) server->setFault("PUT", route, *c.fault);
    DataOrFailure<IpFamilyPreference> result =
        wait(setIpFamily({.serviceId = kService, .ipv4Enabled = c.ipv4, .ipv6Enabled = c.ipv6}));
    // Cleared after each case, or the fault would also answer the cases that follow.
    server->clearFaults();
    EXPECT_FALSE(result.isSuccess()) << c.message;
    EXPECT_EQ(result.message(), std::optional<std::string>(c.message));
  }
  // A fixed answer with status 200 tests the path where no HTTP error is raised. The message "x"
  // must lose against the known code.
  server->setRoute("PUT", route, R"({"status":"error","error_code":"ipv4_disable_unsupported","message":"x"})", 200);
  DataOrFailure<IpFamilyPreference> answered =
      wait(setIpFamily({.serviceId = kService, .ipv4Enabled = false, .ipv6Enabled = true}));
  EXPECT_EQ(answered.message(), std::optional<std::string>("ip_family_error_ipv4_disable_unsupported"))
      << "an answer that is not a success maps its code too";
}

// Two answers that cannot be used fail differently: a member of the wrong type gives the reader's
// own text, and an error envelope without code or message gives the general one.
TEST_F(IpFamilyTlsTest, AReplyThatIsNotAPreferenceFailsWithTheReadingsText) {
  server->setRoute("GET", route, R"({"status":"success","data":{"ipv6_enabled":"yes"}})");
  DataOrFailure<IpFamilyPreference> result = wait(getIpFamily({.serviceId = kService}));
  ASSERT_FALSE(result.isSuccess());
  EXPECT_EQ(result.message(), std::optional<std::string>("\"ipv6_enabled\" is not a truth value"));
  server->setRoute("GET", route, R"({"status":"error"})", 200);
  EXPECT_EQ(wait(getIpFamily({.serviceId = kService})).message(), std::optional<std::string>("unexpected_error"));
}

// The empty id is reported as missing and the rest as invalid. Put into a path unchecked,
// "../account" would climb to another route, "1001?x=1" would start a query and "1001#" a
// fragment.
TEST_F(IpFamilyTlsTest, IdsThatMayNotStandInAPathAreRefusedBeforeAnyRequest) {
  struct Case {
    std::string id;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{{"", "service_id is required"},
                                         {"../account", "service_id is invalid"},
                                         {"svc/1001", "service_id is invalid"},
                                         {"1001?x=1", "service_id is invalid"},
                                         {"1001#", "service_id is invalid"},
                                         {"svc\n1001", "service_id is invalid"}}) {
    // Starts each case from an empty record, so the last check speaks for this id alone.
    server->clearRequests();
    EXPECT_EQ(wait(getIpFamily({.serviceId = c.id})).message(), std::optional<std::string>(c.message)) << c.id;
    EXPECT_EQ(wait(setIpFamily({.serviceId = c.id})).message(), std::optional<std::string>(c.message)) << c.id;
    // Covers the read and the change together: neither may have reached the server.
    EXPECT_TRUE(server->requests().empty()) << c.id;
  }
}

TEST_F(IpFamilyTlsTest, TheChangeIsRefreshedOnceAfterA401) {
  // The fault answers one PUT only, so the repeated request reaches the backend and can succeed.
  server->setFault("PUT", route, RouteFault{.status = 401, .times = 1});
  DataOrFailure<IpFamilyPreference> result =
      wait(setIpFamily({.serviceId = kService, .ipv4Enabled = true, .ipv6Enabled = true}));
  EXPECT_TRUE(result.isSuccess()) << result.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
  // The refused PUT and its repetition; the single refresh lies between them.
  EXPECT_EQ(server->requestCount("PUT", route), 2u);
}

TEST_F(IpFamilyTlsTest, WithoutAnAnswerTheTextIsTheNetworkReason) {
  server->stop();
  // Pooled connections are dropped as well, so the calls below have to open new ones to a server
  // that no longer listens.
  MyAPI::dropPooledConnections();
  for (const DataOrFailure<IpFamilyPreference>& result :
       {wait(getIpFamily({.serviceId = kService})), wait(setIpFamily({.serviceId = kService}))}) {
    ASSERT_FALSE(result.isSuccess());
    // The expected text is formed from the result's own cause, so the test does not depend on how
    // the platform words the network error.
    EXPECT_EQ(result.message(), std::optional<std::string>(MyAPI::formatErrorForUser(result.cause())));
    // Rules out the text of status 0, the other choice for an error without an answer; equality
    // with the user text alone would not show that the two differ.
    EXPECT_NE(result.message(), std::optional<std::string>(MyAPI::_getErrorMessage(0)));
  }
}

}  // namespace
}  // namespace korvel::app
