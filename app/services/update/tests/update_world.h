#pragma once

// UpdateWorld: the updater's release publishing over real TLS: the local HTTPS backend's
// update routes answer for the update bucket ("https://korvelvpn.test") and the site mirror
// ("https://www.korvel-mirror.test/__builds/..."), a release key made for the run signs the
// manifests and is the key the updater trusts, the installers land in a temporary folder,
// and preferences live in memory.
//
//   class MyTest : public testing::UpdateWorld {};
//   TEST_F(MyTest, ...) { publishRelease("2.5.0", installer); ... pump(future) ... }

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/services/preferences/preferences.h"
#include "app/services/update/check/update_endpoints.h"
#include "app/services/update/download/update_downloader.h"
#include "testing/backend/core/release_signer.h"
#include "lib/crypto/sha256.h"
#include "lib/json/writer.h"
#include "platform/toolkit/http/security_context.h"
#include "testing/backend/real_tls_test.h"
#include "testing/backend/service_api/update_routes.h"

namespace korvel::app::testing {

using korvel::testing::backend::ReleaseSigner;

class UpdateWorld : public korvel::testing::backend::RealTlsTest {
 protected:
  static constexpr const char* kBucket = "https://korvelvpn.test";
  static constexpr const char* kMirror = "https://www.korvel-mirror.test";
  static constexpr const char* kManifest = "/latest/release.json";

  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Preferences::setStorage(nullptr);
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-updates-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    folder = (std::filesystem::path(root) / "updates").string();
    UpdateEndpoints endpoints;
    endpoints.bucketOrigin = kBucket;
    endpoints.mirrorOrigin = kMirror;
    endpoints.trustedPublicKey = signer.publicKey();
    endpoints.transport.security = std::make_shared<toolkit::http::SecurityContext>(false);
    endpoints.transport.security->addTrustedCertificatesPem(server->caCertificatePem());
    const std::string main = address + ":" + std::to_string(server->port());
    endpoints.transport.connectTo = {"korvelvpn.test:443:" + main, "www.korvel-mirror.test:443:" + main};
    UpdateEndpoints::set(endpoints);
    transport = std::make_shared<HttpUpdateTransport>(executor, endpoints.transport);
    downloader = std::make_shared<UpdateDownloader>(
        UpdateDownloader::Context{.transport = transport, .folder = [dir = folder] { return dir; }});
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    UpdateEndpoints::set({});
    Preferences::setStorage(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  korvel::testing::backend::UpdateRoutes& routes() {
    return server->serviceApi().module<korvel::testing::backend::UpdateRoutes>();
  }

  static std::string installerPath(const std::string& version) { return "/builds/" + version + "/KorvelVPN-Setup.exe"; }
  static std::string digestOf(const std::string& bytes) { return crypto::sha256Hex(crypto::asBytes(bytes)); }

  // The manifest text of one Windows release whose installer has these bytes.
  static std::string manifestFor(const std::string& version, const std::string& installer) {
    const json::Json document{
        {"version", version},
        {"files", json::Json::array({{{"key", "KorvelVPN-Setup.exe"},
                                      {"version", version},
                                      {"bytes", installer.size()},
                                      {"sha256", digestOf(installer)},
                                      {"url", std::string(kBucket) + installerPath(version)}}})}};
    return json::writeCompact(document, json::Utf8Policy::RefuseInvalid).value();
  }

  // Publishes the release: its manifest signed at `signedAt` (0: now), the signature and the
  // installer.
  std::string publishRelease(const std::string& version, const std::string& installer, std::uint32_t signedAt = 0) {
    const std::string manifest = manifestFor(version, installer);
    routes().publish(kManifest, manifest);
    routes().publish(std::string(kManifest) + ".asc", signer.sign(manifest, signedAt), "text/plain");
    routes().publish(installerPath(version), installer, "application/octet-stream");
    return manifest;
  }

  static std::string installerBytes(std::size_t size, char seed = 'k') {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + (i * 31 + i / 7) % 251);
    return bytes;
  }

  // Requests the backend received for the path (the mirror's too when `mirror`).
  std::vector<korvel::testing::backend::ReceivedRequest> requestsFor(const std::string& path) const {
    std::vector<korvel::testing::backend::ReceivedRequest> out;
    for (const auto& r : server->requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }

  template <class T>
  T wait(toolkit::async::Task<T> task) {
    toolkit::async::Future<T> f = task.future();
    EXPECT_TRUE(pump(f));
    return f.value();
  }

  const ReleaseSigner& signer = ReleaseSigner::shared();
  toolkit::async::Executor::Scope scope{executor};
  std::string root;
  std::string folder;
  std::shared_ptr<HttpUpdateTransport> transport;
  std::shared_ptr<UpdateDownloader> downloader;
  bool active = false;
};

}  // namespace korvel::app::testing
