// The transport as production builds it: the plain client from the API endpoint's mirror
// configuration, the pinned one a process-wide transport, both behind the reconnect hold,
// whose gate every request waits at first.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/api/transport/nopay_http_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_adapter.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/http/pinned_public_key.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;

// The host in kDoor has to equal the one the pin lookup in SetUp() compares with, or the door
// would go over the plain client.
constexpr const char* kApi = "https://api.nopay.test/api";
constexpr const char* kDoor = "https://door-a.nopay.test/api";
constexpr const char* kPin = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

// Transports made the process-wide way go to one scripted fake; the settings they were made
// with are kept.
class RecordingOverrides final : public http::HttpOverrides {
 public:
  explicit RecordingOverrides(std::shared_ptr<http::FakeHttpAdapter> fake) : _fake(std::move(fake)) {}
  // Keeps a copy of the settings, the latest call's if there are several, and returns the fake's
  // transport in place of a curl one.
  std::shared_ptr<http::HttpClientAdapter> createAdapter(async::Executor&, const http::CurlAdapterSettings& s) override {
    settings = s;
    return _fake->transport();
  }
  // Empty until createAdapter() has run, so a value here proves that a transport was made through
  // the process-wide overrides.
  std::optional<http::CurlAdapterSettings> settings;

 private:
  std::shared_ptr<http::FakeHttpAdapter> _fake;
};

// Builds the transport with NopayHttpClient::create(), so the wiring itself is under test.
// Requests of the plain client end at one fake, those of the pinned client at the other.
class NopayHttpClientWiringTest : public ::testing::Test {
 protected:
  // create() is given neither an executor nor a transport, so the endpoint context, the hold and
  // the overrides are all in place before it is called.
  void SetUp() override {
    ApiEndpointContext api;
    api.executor = &executor;
    api.makeTransport = [fake = plain](async::Executor&) -> TransportPtr { return fake->transport(); };
    // Puts the reconnect hold around the plain transport here; the pinned one gets no such wrapper
    // from this fixture.
    api.wrapTransport = [](TransportPtr t) -> TransportPtr { return std::make_shared<ReconnectHoldAdapter>(std::move(t)); };
    ApiEndpoint::setContext(std::move(api));
    ReconnectHold::configure({.executor = &executor});
    http::HttpOverrides::setCurrent(overrides);
    transport = NopayHttpClient::create([](const std::string& host) -> std::optional<std::string> {
      if (host == "door-a.nopay.test") return std::string(kPin);
      return std::nullopt;
    });
  }
  // These settings are process-wide and hold the address of this fixture's executor, so they are
  // cleared before it is destroyed; left in place, they would reach into the next test.
  void TearDown() override {
    http::HttpOverrides::setCurrent(nullptr);
    ReconnectHold::reset();
    ApiEndpoint::setContext({});
  }

  // Stricter than waiting alone: a future that ends in an error fails here too, so callers can
  // read value() straight after.
  template <class T>
  void settle(const async::Future<T>& f) {
    executor.advanceUntil([&] { return f.isReady(); }, 2min);
    ASSERT_TRUE(f.isReady());
    ASSERT_FALSE(f.hasError()) << async::describe(f.error());
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  std::shared_ptr<http::FakeHttpAdapter> plain = http::FakeHttpAdapter::create(executor);
  std::shared_ptr<http::FakeHttpAdapter> pinned = http::FakeHttpAdapter::create(executor);
  // Made from pinned, so it has to be declared after it.
  std::shared_ptr<RecordingOverrides> overrides = std::make_shared<RecordingOverrides>(pinned);
  std::shared_ptr<NopayHttpClient> transport;
};

TEST_F(NopayHttpClientWiringTest, PinnedDoorsGoOverConnectionsThatTrustNothingElse) {
  plain->on("GET", std::string(kApi) + "/health", http::FakeReply::json(200, {{"status", "success"}}));
  pinned->on("GET", std::string(kDoor) + "/health", http::FakeReply::json(200, {{"status", "success"}}));
  auto api = transport->send({.base = kApi, .path = "/health", .timeout = 5s});
  auto door = transport->send({.base = kDoor, .path = "/health", .timeout = 5s});
  settle(api);
  settle(door);
  ASSERT_EQ(plain->requests().size(), 1u);
  ASSERT_EQ(pinned->requests().size(), 1u);
  // Checked before it is dereferenced below; a null here would mean the request went out on the
  // pinned transport without its key.
  ASSERT_NE(http::pinnedPublicKeyOf(pinned->requests()[0].extra), nullptr);
  EXPECT_EQ(*http::pinnedPublicKeyOf(pinned->requests()[0].extra), std::string("sha256//") + kPin);

  // The pinned transport has no roots and no decision that could let a certificate in.
  ASSERT_TRUE(overrides->settings.has_value());
  ASSERT_NE(overrides->settings->security, nullptr);
  // Neither system roots nor added ones: no certificate chain can be accepted on this transport.
  EXPECT_FALSE(overrides->settings->security->withSystemRoots());
  EXPECT_TRUE(overrides->settings->security->extraRootsDer().empty());
  ASSERT_TRUE(overrides->settings->badCertificateCallback);
  // Called directly with an empty certificate and the door's own host name, to show that the
  // callback does not let even the expected host through.
  EXPECT_FALSE(overrides->settings->badCertificateCallback(http::PeerCertificate{}, "door-a.nopay.test", 443));
}

TEST_F(NopayHttpClientWiringTest, RequestsWaitAtTheReconnectHoldOutsideTheirTimeOut) {
  // Each reply takes 1 s, well inside the 5 s time-out once the request is really sent.
  plain->on("GET", std::string(kApi) + "/nopay/status", http::FakeReply::json(200, {{"status", "success"}}).after(1s));
  pinned->on("GET", std::string(kDoor) + "/nopay/status", http::FakeReply::json(200, {{"status", "success"}}).after(1s));
  // Despite its name, opening the app gate starts the hold: requests wait from here until
  // closeAppGate() is called with the number returned.
  const int gate = ReconnectHold::openAppGate();
  auto api = transport->send({.base = kApi, .path = "/nopay/status", .timeout = 5s});
  auto door = transport->send({.base = kDoor, .path = "/nopay/status", .timeout = 5s});
  // Four times the 5 s time-out. Both futures are still pending and neither fake has seen a
  // request, so the wait took nothing from the time-out and sent nothing early.
  executor.advance(20s);
  EXPECT_FALSE(api.isReady());
  EXPECT_FALSE(door.isReady());
  EXPECT_TRUE(plain->requests().empty());
  EXPECT_TRUE(pinned->requests().empty());

  ReconnectHold::closeAppGate(gate);
  // settle() also asserts that there is no error, so a time-out that had been running during the
  // hold would show up here.
  settle(api);
  settle(door);
  EXPECT_EQ(api.value().status, 200);
  EXPECT_EQ(door.value().status, 200);
}

}  // namespace
}  // namespace korvel::app
