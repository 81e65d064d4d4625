// Over real TLS against the local test backend's mirror, whose self-signed certificate
// normal verification refuses: the pin decision lets it through for the right key only.

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/trust/spki_pin.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/http/http_client.h"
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

// Every built-in host but the fallback reaches the mirror: the primary and the bare mirror
// domain are refused there (not pinned hosts), the regional mirrors are accepted by the pin
// but rank below the fallback.
TEST_F(MirrorPinTlsTest, SelectionSkipsAPrimaryWithABadCertificateForTheFallbackOverRealTls) {
  ApiEndpointContext c;
  c.executor = &executor;
  c.mirrorPins = {mirrorPin};
  c.curl.security = std::make_shared<http::SecurityContext>(false);
  c.curl.security->addTrustedCertificatesPem(server->caCertificatePem());
  const std::string mirror = address + ":" + std::to_string(server->mirrorPort());
  const std::string fallbackHost = hostOf(BuiltInBases::from(c.hosts).fallback);
  for (const std::string& base : BuiltInBases::from(c.hosts).all()) {
    const std::string host = hostOf(base);
    const std::string target = host == fallbackHost ? address + ":" + std::to_string(server->port()) : mirror;
    c.curl.connectTo.push_back(host + ":443:" + target);
  }
  ApiEndpoint::setContext(std::move(c));
  auto chosen = ApiEndpoint::select();
  ASSERT_TRUE(pump(chosen));
  ASSERT_FALSE(chosen.hasError()) << toolkit::async::describe(chosen.error());
  EXPECT_EQ(chosen.value(), BuiltInBases::from(ApiHostSettings{}).fallback);
  std::size_t mainHealth = 0;
  for (const backend::ReceivedRequest& r : server->requests()) {
    mainHealth += r.server == backend::ServerRole::main && r.route == "/health" ? 1 : 0;
  }
  EXPECT_EQ(mainHealth, 1u);
}

}  // namespace
}  // namespace korvel::app
