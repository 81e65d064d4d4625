#include "app/services/active_services/get_active_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
using json::Json;

const std::string kServicesUrl = "https://api.korvelvpn.test/api/services/active?view=summary";

class GetActiveServicesTest : public testing::AppLoopTest {
 protected:
  GetActiveServicesTest() {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    MyAPI::hooks().clock = &clock;
    MyAPI::accessToken = "access-1";
  }
  ~GetActiveServicesTest() override {
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  std::vector<http::FakeRequest> serviceRequests() const {
    std::vector<http::FakeRequest> found;
    for (const http::FakeRequest& r : fake->requests()) {
      if (r.url == kServicesUrl) found.push_back(r);
    }
    return found;
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
};

TEST_F(GetActiveServicesTest, ListsTheServicesOfEitherAnswerForm) {
  const Json entries = Json::array({Json{{"id", "s1"}, {"location", "Amsterdam"}}, Json{{"no_id", true}}, Json{{"id", "s2"}}});
  for (const Json& data : {entries, Json{{"services", entries}}}) {
    fake->once("GET", kServicesUrl, http::FakeReply::json(200, Json{{"status", "success"}, {"data", data}}));
    DataOrFailure<ActiveServiceList> r = await(getActiveServices({.includeFree = false}).future());
    ASSERT_TRUE(r.isSuccess()) << r.message().value_or("");
    ASSERT_EQ(r.data()->size(), 2u) << "the entry without an id is left out";
    EXPECT_EQ((*r.data())[0]->locationLabel(), "Amsterdam");
  }
  const std::vector<http::FakeRequest> sent = serviceRequests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].headers.value("Authorization").value_or(""), "Bearer access-1");
  EXPECT_FALSE(sent[0].headers.value("X-Free-VPN-Capabilities"));
}

TEST_F(GetActiveServicesTest, TheFreeTierIsAnnouncedOnlyWhenAsked) {
  fake->on("GET", kServicesUrl, http::FakeReply::json(200, Json{{"status", "success"}, {"data", Json::array()}}));
  ASSERT_TRUE(await(getActiveServices().future()).isSuccess());
  ASSERT_EQ(serviceRequests().size(), 1u);
  EXPECT_EQ(serviceRequests()[0].headers.value("X-Free-VPN-Capabilities").value_or(""), "1");
}

struct BadAnswer {
  const char* name;
  http::FakeReply reply;
};

TEST_F(GetActiveServicesTest, AnswersWithoutAListAreFailures) {
  const BadAnswer cases[] = {
      {"error status", http::FakeReply::json(200, Json{{"status", "error"}, {"message", "nope"}})},
      {"data not a list", http::FakeReply::json(200, Json{{"status", "success"}, {"data", "x"}})},
      {"status not a text", http::FakeReply::json(200, Json{{"status", 1}, {"data", Json::array()}})},
      {"server error", http::FakeReply::json(503, Json{{"status", "error"}})},
  };
  for (const BadAnswer& c : cases) {
    fake->once("GET", kServicesUrl, c.reply);
    EXPECT_FALSE(await(getActiveServices({.includeFree = false}).future()).isSuccess()) << c.name;
  }
}

struct SummaryCase {
  const char* name;
  Json answer;
  bool partial;
};

// Only the JSON boolean true marks an answer as partial; every successful answer sets the
// flag again, a failed one leaves it.
TEST_F(GetActiveServicesTest, EverySuccessfulAnswerSaysWhetherItIsAPartialSummary) {
  const Json list = Json::array({Json{{"id", "s1"}}});
  const SummaryCase cases[] = {
      {"partial", Json{{"status", "success"}, {"data", list}, {"summary_partial", true}}, true},
      {"whole", Json{{"status", "success"}, {"data", list}, {"summary_partial", false}}, false},
      {"partial again", Json{{"status", "success"}, {"data", list}, {"summary_partial", true}}, true},
      {"a failure keeps it", Json{{"status", "error"}, {"message", "nope"}}, true},
      {"not a boolean", Json{{"status", "success"}, {"data", list}, {"summary_partial", "true"}}, false},
      {"partial once more", Json{{"status", "success"}, {"data", list}, {"summary_partial", true}}, true},
      {"absent", Json{{"status", "success"}, {"data", list}}, false},
  };
  EXPECT_FALSE(lastServicesSummaryPartial());
  for (const SummaryCase& c : cases) {
    fake->once("GET", kServicesUrl, http::FakeReply::json(200, c.answer));
    (void)await(getActiveServices({.includeFree = false}).future());
    EXPECT_EQ(lastServicesSummaryPartial(), c.partial) << c.name;
  }
}

TEST_F(GetActiveServicesTest, AnAccountChangeDuringTheCallSupersedesIt) {
  fake->on("GET", kServicesUrl,
           http::FakeReply::json(200, Json{{"status", "success"}, {"data", Json::array()}}).after(2s));
  auto pending = getActiveServices({.includeFree = false}).future();
  executor.advance(1s);
  MyAPI::accountRevision().raise();
  DataOrFailure<ActiveServiceList> r = await(pending);
  EXPECT_EQ(r.code().value_or(""), kServicesAuth);
  EXPECT_EQ(r.message().value_or(""), MyAPI::tr("unauthorized_please_try_again"));
}

TEST_F(GetActiveServicesTest, ASilentBackendIsCutAfterNinetySeconds) {
  fake->on("GET", kServicesUrl, http::FakeReply::json(200, Json::object()).after(10min));
  const auto started = clock.now();
  DataOrFailure<ActiveServiceList> r = await(getActiveServices({.includeFree = false}).future());
  EXPECT_FALSE(r.isSuccess());
  EXPECT_LE(clock.now() - started, kActiveServicesBound + 1s);
}

}  // namespace
}  // namespace korvel::app
