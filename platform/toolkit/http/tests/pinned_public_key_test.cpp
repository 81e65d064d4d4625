// Requests pinned to a public key, over real TLS against the local test backend: the main
// server's leaf chains to a test authority the adapter trusts; the mirror's is self-signed.

#include "platform/toolkit/http/pinned_public_key.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/http_client.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::toolkit::http {
namespace {

using namespace std::chrono_literals;
namespace backend = korvel::testing::backend;

const std::string kApiHost = "api.korvelvpn.test";
const std::string kDoorHost = "door.pinned.test";
const std::string kOtherPin = "sha256//AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

// "sha256//" and the base64 SHA-256 of the certificate's SubjectPublicKeyInfo.
std::string pinOf(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  if (!cert) return {};
  unsigned char* der = nullptr;
  const int len = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &der);
  if (len <= 0) return {};
  const crypto::Sha256Digest digest = crypto::sha256(crypto::ByteView(der, static_cast<std::size_t>(len)));
  OPENSSL_free(der);
  return "sha256//" + crypto::base64Encode(digest);
}

class PinnedPublicKeyTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    security->addTrustedCertificatesPem(server->caCertificatePem());
    CurlAdapterSettings s;
    s.security = security;
    s.badCertificateCallback = [this](const PeerCertificate&, const std::string&, int) {
      ++decisions;
      return false;
    };
    s.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address,
                 kDoorHost + ":" + std::to_string(server->mirrorPort()) + ":" + address};
    adapter = std::make_shared<CurlHttpAdapter>(executor, std::move(s));
    client.setAdapter(adapter);
    mirrorPin = pinOf(server->mirrorCertificatePem());
    ASSERT_FALSE(mirrorPin.empty());
  }

  std::string doorUrl() const { return "https://" + kDoorHost + ":" + std::to_string(server->mirrorPort()) + "/api/health"; }
  std::string apiUrl() const { return "https://" + kApiHost + ":" + std::to_string(server->port()) + "/api/health"; }

  static Options pinned(const std::string& pin) {
    Options o;
    setPinnedPublicKey(o.extra, pin);
    return o;
  }

  // The status of the answer, or the failure's kind name.
  std::string outcomeOf(const std::string& url, Options options = {}) {
    async::Future<Response> f = client.get(url, std::move(options));
    EXPECT_TRUE(pump(f));
    if (!f.isReady()) return "pending";
    if (!f.hasError()) return std::to_string(f.value().statusCode);
    const HttpException* e = asHttpException(f.error());
    return e != nullptr ? std::string(failureKindName(e->kind())) : async::describe(f.error());
  }

  std::shared_ptr<SecurityContext> security = std::make_shared<SecurityContext>(false);
  std::shared_ptr<CurlHttpAdapter> adapter;
  HttpClient client{BaseOptions{.connectTimeout = 10s, .receiveTimeout = 30s}};
  std::string mirrorPin;
  int decisions = 0;
};

TEST_F(PinnedPublicKeyTest, TheKeyAloneDecides) {
  // Self-signed, for other names, refused by the decision: its key is the pin, so it passes.
  EXPECT_EQ(outcomeOf(doorUrl(), pinned(mirrorPin)), "200");
  // Without the pin the same door fails the roots and the decision.
  EXPECT_EQ(outcomeOf(doorUrl()), "bad_certificate");
  EXPECT_EQ(decisions, 1);
  // A chain the roots accept does not let in a key other than the pin.
  EXPECT_EQ(outcomeOf(apiUrl(), pinned(kOtherPin)), "bad_certificate");
  // One of several pins matching is enough.
  EXPECT_EQ(outcomeOf(doorUrl(), pinned(kOtherPin + ";" + mirrorPin)), "200");
  EXPECT_EQ(decisions, 1);
  // No TLS, no key to check: nothing goes out in the clear.
  EXPECT_EQ(outcomeOf("http://" + address + ":" + std::to_string(server->port()) + "/api/health", pinned(mirrorPin)),
            "other");
  EXPECT_EQ(server->requestCount("GET", "/health"), 2u);
}

TEST_F(PinnedPublicKeyTest, ConnectionsAndSessionsAreNotSharedAcrossPins) {
  // A pooled connection made under the roots is not reused by a request under a wrong pin.
  EXPECT_EQ(outcomeOf(apiUrl()), "200");
  EXPECT_EQ(outcomeOf(apiUrl(), pinned(kOtherPin)), "bad_certificate");
  EXPECT_EQ(outcomeOf(apiUrl()), "200");

  // Nor a pooled connection, or a kept session, made under the right pin by a wrong one.
  EXPECT_EQ(outcomeOf(doorUrl(), pinned(mirrorPin)), "200");
  EXPECT_EQ(outcomeOf(doorUrl(), pinned(kOtherPin)), "bad_certificate");
  adapter->dropPooledConnections();
  EXPECT_EQ(outcomeOf(doorUrl(), pinned(kOtherPin)), "bad_certificate");

  // A session resumed under the same pin passes without a decision.
  adapter->dropPooledConnections();
  EXPECT_EQ(outcomeOf(doorUrl(), pinned(mirrorPin)), "200");
  EXPECT_GE(server->resumedConnectionCount(backend::ServerRole::mirror), 1);
  EXPECT_EQ(decisions, 0);
  EXPECT_EQ(server->requestCount("GET", "/health"), 4u);
}

}  // namespace
}  // namespace korvel::toolkit::http
