// The pending-orders read on virtual time over a scripted backend: what a success holds
// when "data" is not a list or holds more than orders, the language query, and a refusal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/checkout/pending_orders_call.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using json::Json;

class PendingOrdersCallTest : public testing::AppLoopTest {
 protected:
  PendingOrdersCallTest() {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(executor, fake));
    fake->setHandler([this](const http::FakeRequest& r) {
      if (r.url.find("/orders/pending") == std::string::npos) return http::FakeReply::json(404, Json::object());
      urls.push_back(r.url);
      return reply;
    });
    MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), "rt-1");
  }
  ~PendingOrdersCallTest() override {
    executor.runUntilIdle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
  DataOrFailure<std::vector<PendingOrder>> read(GetPendingOrdersArgs args = {}) {
    return await(getPendingOrders(std::move(args)).future());
  }
  void answer(Json data) { reply = http::FakeReply::json(200, Json{{"status", "success"}, {"data", std::move(data)}}); }

  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  http::FakeReply reply = http::FakeReply::json(200, Json{{"status", "success"}, {"data", Json::array()}});
  std::vector<std::string> urls;
};

TEST_F(PendingOrdersCallTest, WhatASuccessHolds) {
  answer(Json{{"invoice_id", "1"}});
  DataOrFailure<std::vector<PendingOrder>> list = read();
  ASSERT_TRUE(list.isSuccess());
  EXPECT_TRUE(list.data()->empty()) << "data that is an object holds no orders";

  answer(Json::array({Json{{"invoice_id", 5}}, "text", 7, Json{{"invoice_id", "6"}}}));
  list = read({.lang = "de"});
  ASSERT_TRUE(list.isSuccess());
  ASSERT_EQ(list.data()->size(), 2u) << "elements that are no objects are left out";
  EXPECT_EQ((*list.data())[0].invoiceId, "5");
  EXPECT_EQ((*list.data())[1].invoiceId, "6");
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_TRUE(urls[1].ends_with("/orders/pending?lang=de")) << urls[1];

  reply = http::FakeReply::json(200, Json{{"status", "success"}});
  list = read();
  ASSERT_TRUE(list.isSuccess());
  EXPECT_TRUE(list.data()->empty()) << "no data at all";
}

TEST_F(PendingOrdersCallTest, ARefusalCarriesTheBodysMessage) {
  reply = http::FakeReply::json(200, Json{{"status", "error"}, {"message", "Not now"}});
  EXPECT_EQ(read().message(), "Not now");
  reply = http::FakeReply::json(200, Json{{"status", "error"}});
  EXPECT_EQ(read().message(), MyAPI::tr("unexpected_error"));
  reply = http::FakeReply::json(503, Json{{"status", "error"}, {"message", "maintenance"}});
  EXPECT_EQ(read().message(), MyAPI::tr("server_temporarily_unavailable")) << "an HTTP error reads as its status";
}

}  // namespace
}  // namespace korvel::app
