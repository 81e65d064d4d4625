// The transport over real TLS against the local test backend: the main server (a leaf of
// a test authority the plain client trusts) stands for the API hosts, the mirror server
// (self-signed) for a door whose key is pinned.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/api/transport/nopay_http_client.h"
#include "app/services/trust/spki_pin.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "testing/backend/core/test_ca.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;

// Both names are mapped to the test server by resolutions(). kDoorHost is also the key into pins,
// so the door's URL and its pin have to use the same spelling.
const std::string kApiHost = "api.korvelvpn.test";
const std::string kDoorHost = "door-a.nopay-door.test";

// A loopback port with nothing listening on it.
int closedPort(const std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind() lets the kernel choose a free port.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  // Reads back the port the kernel chose, which has to happen while the socket is still open.
  // listen() is not called on it, so a later connect to that port finds no listener and is
  // refused.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Runs a NopayHttpClient over two real curl adapters. The plain one trusts the test authority; the
// pinned one trusts no authority and refuses every certificate put to its callback, so only a
// matching key gets a connection through.
class NopayHttpClientLoopbackTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    // A skip or fatal failure in the base's SetUp() returns from that function alone, so it has to
    // be checked here before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    security->addTrustedCertificatesPem(server->caCertificatePem());
    // The pin is computed from the certificate the mirror presents, so it follows whatever
    // certificate the backend uses. A failed computation turns into an empty string and stops the
    // set-up at the next line.
    mirrorPin = SpkiPin::sha256Base64(backend::certificateDer(server->mirrorCertificatePem())).value_or("");
    ASSERT_FALSE(mirrorPin.empty());
    pins[kDoorHost] = mirrorPin;

    http::CurlAdapterSettings plainSettings;
    plainSettings.security = security;
    plainSettings.resolve = resolutions();
    http::CurlAdapterSettings pinnedSettings;
    // A context of its own: sharing the one above would bring the test authority into the pinned
    // client.
    pinnedSettings.security = std::make_shared<http::SecurityContext>(false);
    pinnedSettings.badCertificateCallback = [](const http::PeerCertificate&, const std::string&, int) { return false; };
    pinnedSettings.resolve = resolutions();
    transport = std::make_unique<NopayHttpClient>(
        [this](const std::string& host) -> std::optional<std::string> {
          // Looked up in the fixture's map on each call, so a test can change or erase a pin after
          // the transport was built.
          auto it = pins.find(host);
          return it == pins.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        http::HttpClient({}, std::make_shared<http::CurlHttpAdapter>(executor, plainSettings)),
        http::HttpClient({}, std::make_shared<http::CurlHttpAdapter>(executor, pinnedSettings)),
        NopayHttpClient::Gate{});
  }

  std::vector<std::string> resolutions() const {
    return {kApiHost + ":" + std::to_string(server->port()) + ":" + address,
            kDoorHost + ":" + std::to_string(server->mirrorPort()) + ":" + address};
  }
  std::string apiBase() const { return "https://" + kApiHost + ":" + std::to_string(server->port()) + "/api"; }
  std::string doorBase() const { return "https://" + kDoorHost + ":" + std::to_string(server->mirrorPort()) + "/api"; }

  NopayHttpResponse replyOf(NopayHttpRequest request) {
    async::Future<NopayHttpResponse> f = transport->send(std::move(request));
    EXPECT_TRUE(pump(f));
    if (!f.isReady() || f.hasError()) {
      ADD_FAILURE() << (f.isReady() ? async::describe(f.error()) : "no reply");
      // The failure is already recorded; the default reply has status 0, so the caller's own
      // checks can go on without f.value() throwing.
      return {};
    }
    return f.value();
  }

  std::optional<NopayTransportKind> kindOf(NopayHttpRequest request) {
    async::Future<NopayHttpResponse> f = transport->send(std::move(request));
    EXPECT_TRUE(pump(f));
    // No kind to report: either the request never finished, which the pump check has recorded, or
    // it got a reply. Comparing the empty optional with an expected kind then fails the test.
    if (!f.isReady() || !f.hasError()) return std::nullopt;
    try {
      // value() rethrows the stored error, which is the way to its type. An error of another type
      // is recorded as a failure below.
      f.value();
    } catch (const NopayTransportException& e) {
      return e.kind();
    } catch (...) {
      ADD_FAILURE() << async::describe(std::current_exception());
    }
    return std::nullopt;
  }

  std::shared_ptr<http::SecurityContext> security = std::make_shared<http::SecurityContext>(false);
  std::string mirrorPin;
  std::map<std::string, std::string> pins;
  std::unique_ptr<NopayHttpClient> transport;
};

TEST_F(NopayHttpClientLoopbackTest, ADoorIsReachedByItsPinnedKeyAloneAndAnyOtherKeyIsRefused) {
  // The door's certificate is self-signed and names other hosts: its key alone lets it in.
  const NopayHttpResponse r = replyOf({.base = doorBase(), .path = "/health", .timeout = 10s});
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.isSuccessEnvelope());
  ASSERT_EQ(server->requestCount("GET", "/health"), 1u);
  // Shows that the request reached the self-signed server and not the main one.
  EXPECT_EQ(server->requests()[0].server, backend::ServerRole::mirror);

  // The same door under another pin is refused, and the connection made under the right
  // one is not reused for it.
  pins[kDoorHost] = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
  EXPECT_EQ(kindOf({.base = doorBase(), .path = "/health", .timeout = 10s}), NopayTransportKind::pin);
  // A pin on a host whose chain the trust store accepts still decides alone.
  pins[kApiHost] = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
  EXPECT_EQ(kindOf({.base = apiBase(), .path = "/health", .timeout = 10s}), NopayTransportKind::pin);
  // Still the one request from the start of the test: both refusals came before an HTTP request
  // was sent, so neither server saw a path or a header.
  EXPECT_EQ(server->requestCount("GET", "/health"), 1u);
}

TEST_F(NopayHttpClientLoopbackTest, FailuresWithoutAReplyArriveAsTheirKinds) {
  // The self-signed door without a pin fails the trust store.
  pins.erase(kDoorHost);
  // Without a pin the door goes over the plain client, whose trust store lacks this certificate.
  // The same refusal under a pin would be reported as pin, not tls.
  EXPECT_EQ(kindOf({.base = doorBase(), .path = "/health", .timeout = 10s}), NopayTransportKind::tls);
  // Nothing listening.
  EXPECT_EQ(kindOf({.base = "https://" + address + ":" + std::to_string(closedPort(address)), .path = "/health",
                    .timeout = 10s}),
            NopayTransportKind::refused);
  // An answer slower than the request's time-out.
  server->setFault("GET", "/health", {.delay = 1500ms});
  // The server answers after 1500 ms and the request allows 300 ms, so the time-out comes first by
  // a wide margin.
  EXPECT_EQ(kindOf({.base = apiBase(), .path = "/health", .timeout = 300ms}), NopayTransportKind::timeout);
}

TEST_F(NopayHttpClientLoopbackTest, StatusHeadersAndBodyOfAnyReplyComeBack) {
  // The fault is limited to one use. Its refusal code is expected back as "error_code" in the JSON
  // body, and its header under a lower-case name.
  server->setFault("GET", "/health",
                   {.status = 502, .refusalCode = "upstream_down", .headers = {{"X-Nopay-Trace", "t-1"}}, .times = 1});
  const NopayHttpResponse bad = replyOf({.base = apiBase(), .path = "/health", .timeout = 10s});
  EXPECT_EQ(bad.status, 502);
  EXPECT_EQ(bad.headers.at("x-nopay-trace"), "t-1");
  ASSERT_TRUE(bad.data && bad.data->is_object());
  EXPECT_EQ((*bad.data)["error_code"], "upstream_down");
  EXPECT_FALSE(bad.isSuccessEnvelope());

  const NopayHttpResponse posted =
      replyOf({.method = "POST",
               .base = apiBase(),
               .path = "/refresh-token",
               .headers = {{"Content-Type", "application/json; charset=utf-8"}, {"X-Nopay-Trial", "tr-1"}},
               .body = json::Json{{"a", 1}},
               .timeout = 10s});
  EXPECT_EQ(posted.status, 200);
  const auto seen = server->requests();
  ASSERT_FALSE(seen.empty());
  // The caller's content type, charset included, has to reach the server unchanged, and the body
  // as compact JSON.
  EXPECT_EQ(seen.back().header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(seen.back().header("x-nopay-trial"), "tr-1");
  EXPECT_EQ(seen.back().body, R"({"a":1})");
}

}  // namespace
}  // namespace korvel::app
