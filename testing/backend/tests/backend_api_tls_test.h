#pragma once

// BackendApiTlsTest: a test of the backend's API calls over real TLS, through the toolkit's
// HTTP client, as the app sends them: `send` a method, a path under "/api" and a body, with
// the account's bearer token, and read the answer's envelope with `dataOf`.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/http_client.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::testing::backend {

class BackendApiTlsTest : public RealTlsTest {
 protected:
  static constexpr const char* kApiHost = "api.korvelvpn.test";

  void configure(BackendSettings& settings) override { settings.clock = &clock; }

  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    security->addTrustedCertificatesPem(server->caCertificatePem());
    toolkit::http::CurlAdapterSettings s;
    s.security = security;
    s.resolve = {std::string(kApiHost) + ":" + std::to_string(server->port()) + ":" + address};
    client.setAdapter(std::make_shared<toolkit::http::CurlHttpAdapter>(executor, std::move(s)));
  }

  std::string url(const std::string& path) const {
    return "https://" + std::string(kApiHost) + ":" + std::to_string(server->port()) + "/api" + path;
  }
  // The answer whatever its status; a failure to get one fails the test.
  toolkit::http::Response send(const std::string& method, const std::string& path,
                               toolkit::http::RequestBody body = {}, toolkit::http::Options options = {}) {
    options.method = method;
    options.validateStatus = [](int) { return true; };
    if (bearer) options.headers.set("Authorization", "Bearer fixture-access-token");
    auto f = client.request(url(path), std::move(body), std::move(options));
    EXPECT_TRUE(pump(f));
    if (!f.isReady() || f.hasError()) {
      ADD_FAILURE() << (f.isReady() ? toolkit::async::describe(f.error()) : "no answer");
      return {};
    }
    return f.value();
  }
  // The "data" of a successful answer in the API's envelope.
  json::Json dataOf(const toolkit::http::Response& r) {
    EXPECT_EQ(r.statusCode, 200) << r.body;
    EXPECT_EQ(r.data.value("status", ""), "success") << r.body;
    return r.data.value("data", json::Json());
  }

  // The backend issues its times on the test's clock, which stands still here.
  time::VirtualClock clock;
  // Whether `send` carries the account's token.
  bool bearer = true;
  std::shared_ptr<toolkit::http::SecurityContext> security = std::make_shared<toolkit::http::SecurityContext>(false);
  toolkit::http::HttpClient client{toolkit::http::BaseOptions{
      .connectTimeout = std::chrono::seconds(10), .sendTimeout = std::chrono::seconds(30),
      .receiveTimeout = std::chrono::seconds(30)}};
};

}  // namespace korvel::testing::backend
