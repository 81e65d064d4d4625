// Over real TLS against the local test backend's mirror, whose self-signed certificate
// normal verification refuses: the pin decision lets it through for the right key only.

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/trust/spki_pin.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_client_adapter.h"
#include "platform/toolkit/http/http_exception.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;

const std::string kMirrorHost = "ru.korvel-mirror.test";
const std::string kApiHost = "api.korvelvpn.test";

std::vector<std::uint8_t> derOf(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
  if (cert == nullptr) return {};
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert, &der);
  std::vector<std::uint8_t> out(der, der + len);
  OPENSSL_free(der);
  X509_free(cert);
  return out;
}

class MirrorPinTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::optional<std::string> pin = SpkiPin::sha256Base64(derOf(server->mirrorCertificatePem()));
    ASSERT_TRUE(pin);
    mirrorPin = *pin;
  }
  void TearDown() override { ApiEndpoint::setContext({}); }

  // Both host names reach the mirror server on port 443 of the request.
  void useWorld(std::vector<std::string> pins) {
    ApiEndpointContext c;
    c.executor = &executor;
    c.mirrorPins = std::move(pins);
    c.curl.security = std::make_shared<http::SecurityContext>(false);
    const std::string mirror = address + ":" + std::to_string(server->mirrorPort());
    c.curl.connectTo = {kMirrorHost + ":443:" + mirror, kApiHost + ":443:" + mirror};
    ApiEndpoint::setContext(std::move(c));
  }

  http::HttpClient mirrorClient() {
    http::HttpClient client(http::BaseOptions{.connectTimeout = 10s, .receiveTimeout = 30s});
    ApiEndpoint::configureMirrorHttpClient(client);
    return client;
  }

  std::string mirrorPin;
};

TEST_F(MirrorPinTlsTest, ThePinnedMirrorKeyIsAccepted) {
  useWorld({"bm90LXRoZS1taXJyb3Ita2V5LWF0LWFsbC0wMDAwMDA=", mirrorPin});
  http::HttpClient client = mirrorClient();
  auto answer = client.get("https://" + kMirrorHost + "/__api/api/health");
  ASSERT_TRUE(pump(answer));
  ASSERT_FALSE(answer.hasError()) << toolkit::async::describe(answer.error());
  EXPECT_EQ(answer.value().statusCode, 200);
  EXPECT_EQ(answer.value().data["status"], "success");
  EXPECT_EQ(server->requestCount("GET", "/health"), 1u);
  client.close(true);
}

TEST_F(MirrorPinTlsTest, AWrongPinOrAnUnpinnedHostIsRefusedAsABadCertificate) {
  struct Case {
    const char* name;
    bool rightPin;
    std::string host;
  };
  const std::vector<Case> cases = {
      {"wrong pin on a mirror subdomain", false, kMirrorHost},
      {"right pin on a host that is not a mirror subdomain", true, kApiHost},
  };
  for (const Case& c : cases) {
    useWorld({c.rightPin ? mirrorPin : std::string("bm90LXRoZS1taXJyb3Ita2V5LWF0LWFsbC0wMDAwMDA=")});
    http::HttpClient client = mirrorClient();
    auto answer = client.get("https://" + c.host + "/__api/api/health");
    ASSERT_TRUE(pump(answer)) << c.name;
    ASSERT_TRUE(answer.hasError()) << c.name;
    const http::HttpException* e = http::asHttpException(answer.error());
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->kind(), http::FailureKind::badCertificate) << c.name;
    client.close(true);
  }
  EXPECT_EQ(server->requestCount("GET", "/health"), 0u);
}

// Holds the requests to some hosts back until a request to `first` has been answered, so
// that which healthy answer reaches the selection first does not depend on how fast the
// machine is. Shared by every transport the probes make.
class AnswerOrder : public std::enable_shared_from_this<AnswerOrder> {
 public:
  AnswerOrder(std::string first, std::vector<std::string> held) : _first(std::move(first)), _held(std::move(held)) {}

  TransportPtr wrap(TransportPtr inner) { return std::make_shared<Transport>(std::move(inner), shared_from_this()); }

 private:
  class Transport final : public http::HttpClientAdapter {
   public:
    Transport(TransportPtr inner, std::shared_ptr<AnswerOrder> order)
        : _inner(std::move(inner)), _order(std::move(order)) {}

    toolkit::async::Future<http::ResponseBody> fetch(http::RequestOptionsPtr request, std::string body,
                                                     toolkit::async::CancelToken cancel) override {
      const std::string host = hostOf(request->url());
      if (_order->_open || std::find(_order->_held.begin(), _order->_held.end(), host) == _order->_held.end()) {
        toolkit::async::Future<http::ResponseBody> answer = _inner->fetch(std::move(request), std::move(body), cancel);
        if (host == _order->_first) {
          answer.onComplete([order = _order](const toolkit::async::Future<http::ResponseBody>&) { order->open(); });
        }
        return answer;
      }
      toolkit::async::Completer<http::ResponseBody> later;
      TransportPtr inner = _inner;
      _order->_waiting.push_back([inner, request, body, cancel, later] {
        inner->fetch(request, body, cancel).onComplete([later](const toolkit::async::Future<http::ResponseBody>& done) {
          if (done.hasError()) {
            later.completeError(done.error());
          } else {
            later.complete(done.value());
          }
        });
      });
      return later.future();
    }
    void close(bool force) override { _inner->close(force); }

   private:
    TransportPtr _inner;
    std::shared_ptr<AnswerOrder> _order;
  };

  void open() {
    if (_open) return;
    _open = true;
    for (auto& send : std::exchange(_waiting, {})) send();
  }

  std::string _first;
  std::vector<std::string> _held;
  bool _open = false;
  std::vector<std::function<void()>> _waiting;
};

// Every built-in host but the fallback reaches the mirror: the primary and the bare mirror
// domain are refused there (not pinned hosts), the regional mirrors are accepted by the pin.
// The selection takes the fallback, skipping the primary with the bad certificate. The
// regional mirrors' probes go out once the fallback has answered: over real TLS which of
// several healthy answers comes first is a matter of load, and how the selection ranks them
// within its preference window is tested on virtual time (ApiEndpointTest).
TEST_F(MirrorPinTlsTest, SelectionSkipsAPrimaryWithABadCertificateForTheFallbackOverRealTls) {
  ApiEndpointContext c;
  c.executor = &executor;
  c.mirrorPins = {mirrorPin};
  c.curl.security = std::make_shared<http::SecurityContext>(false);
  c.curl.security->addTrustedCertificatesPem(server->caCertificatePem());
  const std::string mirror = address + ":" + std::to_string(server->mirrorPort());
  const BuiltInBases bases = BuiltInBases::from(c.hosts);
  const std::string fallbackHost = hostOf(bases.fallback);
  for (const std::string& base : bases.all()) {
    const std::string host = hostOf(base);
    const std::string target = host == fallbackHost ? address + ":" + std::to_string(server->port()) : mirror;
    c.curl.connectTo.push_back(host + ":443:" + target);
  }
  std::vector<std::string> regionalHosts;
  for (const std::string& base : bases.regional) regionalHosts.push_back(hostOf(base));
  auto order = std::make_shared<AnswerOrder>(fallbackHost, regionalHosts);
  c.wrapTransport = [order](TransportPtr plain) { return order->wrap(std::move(plain)); };
  ApiEndpoint::setContext(std::move(c));

  auto chosen = ApiEndpoint::select();
  ASSERT_TRUE(pump(chosen, 120s));
  ASSERT_FALSE(chosen.hasError()) << toolkit::async::describe(chosen.error());
  EXPECT_EQ(chosen.value(), BuiltInBases::from(ApiHostSettings{}).fallback);
  const auto healthOn = [this](backend::ServerRole role) {
    std::size_t count = 0;
    for (const backend::ReceivedRequest& r : server->requests()) {
      if (r.server == role && r.route == "/health") ++count;
    }
    return count;
  };
  EXPECT_EQ(healthOn(backend::ServerRole::main), 1u);
  // Past the pin check, every regional mirror's probe reached the mirror server's health
  // route; the primary and the bare mirror domain never got that far.
  EXPECT_TRUE(pumpUntil([&] { return healthOn(backend::ServerRole::mirror) >= regionalHosts.size(); }, 120s));
  EXPECT_EQ(healthOn(backend::ServerRole::mirror), regionalHosts.size());
}

}  // namespace
}  // namespace korvel::app
