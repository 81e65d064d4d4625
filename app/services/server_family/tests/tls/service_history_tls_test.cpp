// The service history over real TLS against the local backend: the account's present and
// past services, the language query, both answer forms, and its failures.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/server_family/get_service_history.h"
#include "testing/backend/service_api/history_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::HistoryRoutes;
using korvel::testing::backend::RouteFault;

// Used both to set faults and to pick this route's entries out of the recorded requests.
constexpr const char* kRoute = "/services/history";

// Runs the real query against the local backend. Each call captures the account scope anew and
// drives the loop until the answer is there, so tests can treat the query as a plain function.
// Failures come back as values for the test to inspect.
class ServiceHistoryTlsTest : public testing::RefreshingTlsTest {
 protected:
  DataOrFailure<std::vector<ServiceHistoryItem>> history(std::optional<std::string> language = std::nullopt,
                                                         CurrencyTest isCurrent = nullptr) {
    toolkit::async::Future<DataOrFailure<std::vector<ServiceHistoryItem>>> f =
        getServiceHistory({.accountScope = captureAccountRequestScope(MyApiAccountClient::instance()),
                           .isCurrent = std::move(isCurrent),
                           .languageCode = std::move(language)})
            .future();
    // The future must be finished before its value is read below.
    EXPECT_TRUE(pump(f));
    return f.value();
  }
  HistoryRoutes& routes() { return server->serviceApi().module<HistoryRoutes>(); }
};

// The positions are those of the backend's own data: four present services, three suspended ones
// from index 4, then three past ones from index 7. A change to that data or its order moves the
// indexes used here.
TEST_F(ServiceHistoryTlsTest, TheHistoryHoldsThePresentAndThePastServices) {
  DataOrFailure<std::vector<ServiceHistoryItem>> items = history("de");
  ASSERT_TRUE(items.isSuccess()) << items.message().value_or("");
  // The four present services, the three suspended ones, then the past ones the history keeps.
  ASSERT_EQ(items.data()->size(), 10u);
  EXPECT_TRUE((*items.data())[0].isActive());
  const ServiceHistoryItem& cancelled = (*items.data())[7];
  EXPECT_EQ(cancelled.id(), "901");
  EXPECT_TRUE(cancelled.isCanceled());
  EXPECT_EQ(cancelled.canDelete(), std::optional<bool>(false));
  EXPECT_FALSE(cancelled.canRestore()) << "paid until a day long past";
  EXPECT_EQ(cancelled.endReason(), std::optional<std::string>("expired"));
  EXPECT_TRUE(cancelled.paidUntil().has_value());
  // Index 5 lies among the suspended services.
  EXPECT_EQ((*items.data())[5].tier(), "shared");
  const ServiceHistoryItem& pending = (*items.data())[8];
  EXPECT_TRUE(pending.payable()) << "an unpaid order of its own";
  EXPECT_EQ(pending.events().size(), 1u);
  const ServiceHistoryItem& restorable = (*items.data())[9];
  EXPECT_TRUE(restorable.canRestore());
  ASSERT_EQ(restorable.events().size(), 3u);
  EXPECT_EQ(restorable.events().back().kind(), "canceled") << "oldest first";

  (void)history("");
  (void)history();
  EXPECT_EQ(routes().languages(), (std::vector<std::string>{"de", "", ""})) << "no lang query without a language";
  // The recorded languages read "" for both calls without one, so they cannot tell a missing
  // "lang" from an empty one. The raw requests can, and the parameter must be absent.
  for (const auto& r : server->requests()) {
    if (r.route == kRoute && r.queryValue("lang").empty()) {
      EXPECT_FALSE(r.hasQuery("lang"));
    }
  }
}

// The same four elements are served once as a bare list and once under "services", and both must
// give the same two items. The empty id and the text are left out; " 7 " is trimmed and the number
// 8 becomes "8". An unknown status does not drop an item, and its explicit "can_restore" still
// counts.
TEST_F(ServiceHistoryTlsTest, EitherAnswerFormIsReadAndItemsWithoutAnIdAreLeftOut) {
  const json::Json list = json::Json::array(
      {json::Json{{"id", " 7 "}, {"status", "PENDING"}}, json::Json{{"id", ""}}, json::Json("not an item"),
       json::Json{{"id", 8}, {"status", "strange"}, {"can_restore", true}, {"service_tier", "free"}}});
  for (const json::Json& data : {list, json::Json{{"services", list}}}) {
    routes().setData(data);
    DataOrFailure<std::vector<ServiceHistoryItem>> items = history();
    ASSERT_TRUE(items.isSuccess()) << items.message().value_or("");
    ASSERT_EQ(items.data()->size(), 2u);
    EXPECT_EQ((*items.data())[0].id(), "7");
    EXPECT_EQ((*items.data())[0].status(), "pending");
    EXPECT_TRUE((*items.data())[0].hasKnownStatus());
    EXPECT_EQ((*items.data())[1].id(), "8");
    EXPECT_FALSE((*items.data())[1].hasKnownStatus());
    EXPECT_TRUE((*items.data())[1].canRestore());
    EXPECT_EQ((*items.data())[1].tier(), "free");
  }
}

// A server error and a successful answer with unusable data must end in the same text for the
// user.
TEST_F(ServiceHistoryTlsTest, FailuresGiveTheHistoryText) {
  struct Case {
    const char* name;
    RouteFault fault;
    std::optional<json::Json> data;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"server error", RouteFault{.status = 500}, std::nullopt, MyAPI::tr("service_history_error")},
      {"data of no list", RouteFault{}, json::Json("x"), MyAPI::tr("service_history_error")},
  };
  for (const Case& c : cases) {
    // Faults stay set on the server between rounds; without this the 500 of the first case would
    // also answer the second.
    server->clearFaults();
    routes().setData(c.data);
    if (c.fault.status) server->setFault("GET", kRoute, c.fault);
    DataOrFailure<std::vector<ServiceHistoryItem>> r = history();
    EXPECT_EQ(r.message(), std::optional<std::string>(c.message)) << c.name;
  }
  server->clearFaults();
  // Takes the replaced data away again, so the last query below can succeed.
  routes().setData(std::nullopt);

  // The currency test says the account is no longer the present one. The result then carries that
  // code as its message too, not the history text.
  DataOrFailure<std::vector<ServiceHistoryItem>> stale = history(std::nullopt, [] { return false; });
  EXPECT_EQ(stale.code(), std::optional<std::string>("account_superseded"));
  EXPECT_EQ(stale.message(), std::optional<std::string>("account_superseded"));

  // The 401 is given once, so the query succeeds only if the token is refreshed and the request
  // repeated. The count covers the whole test, so the earlier failures must not have caused a
  // refresh.
  server->setFault("GET", kRoute, RouteFault{.status = 401, .times = 1});
  DataOrFailure<std::vector<ServiceHistoryItem>> refreshed = history();
  EXPECT_TRUE(refreshed.isSuccess()) << refreshed.message().value_or("");
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);
}

}  // namespace
}  // namespace korvel::app
