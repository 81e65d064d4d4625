#pragma once

// The world of the assistant controller's tests, on virtual time: the API client signed in,
// the assistant's requests answered in process by the test backend's own assistant routes
// (their history, scripted answers and the bodies they received), the account info for
// checkout answered by the world (its gateway flag and a delay the case sets), and a
// controller of the test's own with the real checkout reader and timer waits.
//
//   class MyTest : public ZelControllerWorld {};
//   TEST_F(MyTest, ...) {
//     routes().addMessage(state(), message("m1", {action("a1", zel_kind::appVpnConnect)}));
//     settle(zel.load().future());
//     EXPECT_TRUE(await(zel.send("hi", "en", "home", noClientState()).future()));
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/features/assistant/zel_controller.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/in_process_backend.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/service_api/assistant_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::testing {

class ZelControllerWorld : public AppLoopTest {
 protected:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";
  static inline const std::string kOwner = "client-7";
  static inline const std::string kMessages = kBase + "/assistant/messages";

  ZelControllerWorld() {
    MyAPI::reset();
    ApiEndpoint::setContext(fakeEndpointContext(executor, fake));
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    signInForTest(kOwner);
  }
  ~ZelControllerWorld() override {
    zel.reset();
    executor.runUntilIdle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
  void TearDown() override {
    executor.runUntilIdle();
    for (const std::string& error : unhandled) ADD_FAILURE() << "unhandled: " << error;
  }

  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    std::optional<korvel::testing::backend::ReceivedRequest> received = backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    requests.push_back(r.method + " " + received->route);
    if (received->route == "/account/info") {
      json::Json data{{"client_id", kOwner}, {"in_app_checkout", gatewayCheckout}, {"checkout_country", "RU"}};
      return toolkit::http::FakeReply::json(200, {{"status", "success"}, {"data", data}}).after(accountInfoDelay);
    }
    std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(*received);
    if (!a) return toolkit::http::FakeReply::json(404, json::Json::object());
    return toolkit::http::FakeReply::json(a->status, a->body).after(replyDelay);
  }

  korvel::testing::backend::AssistantRoutes& routes() {
    return backend.module<korvel::testing::backend::AssistantRoutes>();
  }
  korvel::testing::backend::ServiceApiState& state() { return backend.state(); }
  std::size_t requestCount(const std::string& line) const {
    return static_cast<std::size_t>(std::count(requests.begin(), requests.end(), line));
  }
  // The bodies the app posted to the messages route, as JSON, in order.
  std::vector<json::Json> postedMessages() const {
    std::vector<json::Json> out;
    for (const toolkit::http::FakeRequest& r : fake->requests()) {
      if (r.method == "POST" && r.url == kMessages) out.push_back(json::Json::parse(r.body));
    }
    return out;
  }
  // The next n posts of a message never reach the server.
  void failMessagePosts(int n) {
    for (int i = 0; i < n; ++i) {
      fake->once("POST", kMessages,
                 toolkit::http::FakeReply::failure(toolkit::http::FailureKind::connectionError,
                                                   toolkit::http::FailureCause::socket));
    }
  }

  // An action object as the backend sends it, expiring in an hour unless changed.
  json::Json action(const std::string& id, std::string_view kind, json::Json parameters = json::Json::object(),
                    std::string status = "pending") {
    const bool device = isZelDeviceKind(kind);
    return json::Json{{"id", id},
                      {"kind", std::string(kind)},
                      {"title", "Do " + id},
                      {"description", ""},
                      {"status", std::move(status)},
                      {"requires_confirmation", !device},
                      {"parameters", std::move(parameters)},
                      {"expires_at", time::formatIso8601(clock.wallNow() + std::chrono::hours(1))},
                      {"result", nullptr}};
  }
  static json::Json message(const std::string& id, json::Json actions = json::Json::array(),
                            const std::string& role = "assistant") {
    return json::Json{{"id", id}, {"role", role}, {"text", "text of " + id}, {"actions", std::move(actions)}};
  }
  // The action of the loaded conversation with the id.
  ZelActionPtr loadedAction(const std::string& id) const {
    for (const ZelMessage& m : zel.messages()) {
      for (const ZelActionPtr& a : m.actions) {
        if (a->id == id) return a;
      }
    }
    ADD_FAILURE() << "no action " << id;
    return nullptr;
  }
  static ZelClientStateProvider noClientState() { return nullptr; }
  void loadHistory() { settle(zel.load().future()); }

  toolkit::async::Executor::Scope scope{executor};
  korvel::testing::backend::ServiceApi backend{korvel::testing::backend::BackendSettings{}};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
  std::vector<std::string> requests;
  bool gatewayCheckout = true;
  time::Duration accountInfoDelay{};
  time::Duration replyDelay{};
  ZelController zel;
};

}  // namespace korvel::app::testing
