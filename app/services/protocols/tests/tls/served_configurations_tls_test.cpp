// Over real TLS against the local test backend: every configuration the backend serves, for
// every service and protocol entry of its services list, passes its kind's check and comes
// out of the catalogue as the configuration the tunnel would get.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/http/curl_http_adapter.h"
#include "platform/toolkit/http/http_client.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;
namespace backend = korvel::testing::backend;
using T = VPNProtocolType;

const std::string kApiHost = "api.korvelvpn.test";

class ServedConfigurationsTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    security->addTrustedCertificatesPem(server->caCertificatePem());
    http::CurlAdapterSettings s;
    s.security = security;
    s.resolve = {kApiHost + ":" + std::to_string(server->port()) + ":" + address};
    client.setAdapter(std::make_shared<http::CurlHttpAdapter>(executor, std::move(s)));
  }

  json::Json get(const std::string& path) {
    http::Options options;
    options.method = "GET";
    auto f = client.request("https://" + kApiHost + ":" + std::to_string(server->port()) + "/api" + path, {},
                            std::move(options));
    EXPECT_TRUE(pump(f));
    if (!f.isReady() || f.hasError()) {
      ADD_FAILURE() << (f.isReady() ? toolkit::async::describe(f.error()) : "no answer") << " for " << path;
      return {};
    }
    EXPECT_EQ(f.value().statusCode, 200) << path;
    return f.value().data.value("data", json::Json());
  }

  std::shared_ptr<http::SecurityContext> security = std::make_shared<http::SecurityContext>(false);
  http::HttpClient client{http::BaseOptions{.connectTimeout = 10s, .sendTimeout = 30s, .receiveTimeout = 30s}};
};

TEST_F(ServedConfigurationsTlsTest, EveryServedConfigurationPassesItsCheck) {
  const json::Json list = get("/services/active");
  ASSERT_TRUE(list.is_array());
  ASSERT_FALSE(list.empty());
  std::set<T> seen;
  for (const json::Json& summaryJson : list) {
    const ActiveServicePtr summary = ActiveService::fromJson(summaryJson);
    SCOPED_TRACE(summary->id());
    const std::vector<T> promised = VPNProtocolFactory::configuredProtocolsForService(*summary);
    for (const ServiceProtocol& summaryEntry : summary->serviceProtocols()) {
      const std::optional<T> kind = VPNProtocolFactory::typeFromServiceProtocol(summaryEntry);
      ASSERT_TRUE(kind) << summaryEntry.identifier();
      SCOPED_TRACE(toString(*kind));
      if (summary->allowsVpnProtocol(backendName(*kind))) {
        EXPECT_NE(std::find(promised.begin(), promised.end(), *kind), promised.end()) << "the summary promises it";
      }
      const ActiveServicePtr full =
          ActiveService::fromJson(get("/services/" + summary->id() + "/configuration?protocol=" + summaryEntry.identifier()));
      EXPECT_FALSE(full->configurationSummary());
      seen.insert(*kind);
      for (const ServiceProtocol& entry : full->serviceProtocols()) {
        if (VPNProtocolFactory::typeFromServiceProtocol(entry) != kind) continue;
        const std::optional<std::string> config = VPNProtocolFactory::getConfigFromProtocol(entry, *kind);
        ASSERT_TRUE(config) << "the served configuration fails its check";
        EXPECT_TRUE(VPNProtocolFactory::isValidConfigForProtocol(*kind, *config));
      }
      if (summary->allowsVpnProtocol(backendName(*kind))) {
        EXPECT_TRUE(VPNProtocolFactory::getConfigForService(*full, *kind));
        const std::vector<T> available = VPNProtocolFactory::availableProtocolsForService(*full);
        EXPECT_NE(std::find(available.begin(), available.end(), *kind), available.end());
      } else {
        EXPECT_FALSE(VPNProtocolFactory::getConfigForService(*full, *kind)) << "the service does not allow it";
      }
      // VLESS over XHTTP travels inside the VLESS entry: its link comes out of the same full form.
      if (*kind == T::vless && std::find(promised.begin(), promised.end(), T::vlessXhttp) != promised.end()) {
        const std::optional<std::string> xhttp = VPNProtocolFactory::getConfigForService(*full, T::vlessXhttp);
        ASSERT_TRUE(xhttp) << "the served XHTTP link fails its check";
        EXPECT_TRUE(VPNProtocolFactory::isValidConfigForProtocol(T::vlessXhttp, *xhttp));
        seen.insert(T::vlessXhttp);
      }
    }
  }
  // One service per kind: every kind that runs here was served, and passed its check.
  for (T kind : {T::korvelDraxo, T::wireguard, T::korvel, T::openvpn, T::softether, T::hysteria, T::vless,
                 T::vlessXhttp, T::xray, T::v2ray, T::shadowsocks, T::outlineVpn, T::socks5}) {
    EXPECT_TRUE(seen.count(kind)) << toString(kind);
  }
}

}  // namespace
}  // namespace korvel::app
