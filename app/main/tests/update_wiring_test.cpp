// The updater's addresses as the program's wiring sets them (AppRun over an engine's context,
// without a view): in a test build the run's environment names the bucket, the mirror, the
// trusted key's file and the backend's authority, and UpdateEndpoints holds them; unset, or
// in any other build, the built-in ones.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "app/main/app_run.h"
#include "app/main/app_support_folder.h"
#include "app/main/backend_address.h"
#include "app/main/test_endpoints.h"
#include "app/main/update_settings.h"
#include "app/services/update/check/update_endpoints.h"
#include "app/services/update/manifest/release_signature.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/engine/engine.h"
#include "testing/backend/core/release_signer.h"
#include "testing/backend/core/test_ca.h"

namespace korvel::app {
namespace {

namespace engine = toolkit::engine;
using korvel::testing::backend::ReleaseSigner;
using korvel::testing::backend::TestCa;

const char* const kVariables[] = {kAppSupportDirVariable, kBackendAddressVariable, kBackendCaFileVariable,
                                  kUpdateBucketOriginVariable, kUpdateMirrorOriginVariable,
                                  kUpdatePublicKeyFileVariable};

class UpdateWiringTest : public ::testing::Test {
 protected:
  UpdateWiringTest() {
    std::random_device device;
    folder = std::filesystem::temp_directory_path() / ("korvel-update-wiring-" + std::to_string(device()));
    std::filesystem::create_directories(folder);
    setenv(kAppSupportDirVariable, folder.c_str(), 1);
    // No backend is reached from here: every backend host leads to a closed local port.
    setenv(kBackendAddressVariable, "127.0.0.1:9", 1);
  }
  ~UpdateWiringTest() override {
    run.reset();
    host.reset();
    for (const char* name : kVariables) unsetenv(name);
    UpdateEndpoints::set({});
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Every variable set, as scripts/start sets them for a run against a test release.
  void setTestEndpoints(const ReleaseSigner& signer, const TestCa& ca) {
    setenv(kUpdateBucketOriginVariable, "https://127.0.0.1:8443", 1);
    setenv(kUpdateMirrorOriginVariable, "https://127.0.0.1:9443", 1);
    setenv(kUpdatePublicKeyFileVariable, write("release_key.asc", signer.publicKey()).c_str(), 1);
    setenv(kBackendCaFileVariable, write("ca.pem", ca.authority().certificatePem).c_str(), 1);
  }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Wires the program as its entry does, on the environment as it stands.
  const UpdateEndpoints& wired() {
    UpdateEndpoints::set({.bucketOrigin = "https://stale.invalid", .trustedPublicKey = "stale"});
    engine::EngineProject project;
    project.assetsPath = KORVEL_APP_ASSETS_DIR;
    project.appLibraryPath = folder / "not-loaded.so";
    host = std::make_unique<engine::Engine>(ui, project);
    run = std::make_unique<AppRun>(host->appContext());
    return UpdateEndpoints::current();
  }

  std::filesystem::path folder;
  log::ScopedLogCapture logs;
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  toolkit::async::Executor::Scope scope{ui};
  std::unique_ptr<engine::Engine> host;
  std::unique_ptr<AppRun> run;
};

TEST_F(UpdateWiringTest, TheRunsEnvironmentNamesTheOriginsTheKeyAndTheBackendsAuthority) {
  if (!testEndpointsEnabled()) GTEST_SKIP() << "this build reads no test endpoints (KORVEL_TEST_ENDPOINTS=OFF)";
  const ReleaseSigner signer(2048);
  const TestCa ca("Update wiring authority");
  setTestEndpoints(signer, ca);

  const UpdateEndpoints& endpoints = wired();

  EXPECT_EQ(endpoints.manifestUri(), "https://127.0.0.1:8443/latest/release.json");
  EXPECT_EQ(endpoints.mirrorOf("https://127.0.0.1:8443/builds/9.0.0/KorvelVPN-Setup.exe"),
            std::optional<std::string>("https://127.0.0.1:9443/__builds/builds/9.0.0/KorvelVPN-Setup.exe"));
  EXPECT_EQ(endpoints.publicKey(), signer.publicKey());
  // The updater's transport already trusts the backend's authority: adding it again is refused.
  ASSERT_NE(endpoints.transport.security, nullptr);
  EXPECT_THROW(endpoints.transport.security->addTrustedCertificatesPem(ca.authority().certificatePem),
               std::exception);
  const TestCa other("Another authority");
  EXPECT_EQ(endpoints.transport.security->addTrustedCertificatesPem(other.authority().certificatePem), 1);
}

// The variables decide whom the program trusts: a build without test endpoints keeps the
// built-in origins, key and roots, and says which variables it ignored, never their values.
TEST_F(UpdateWiringTest, ABuildWithoutTestEndpointsIgnoresTheVariablesAndSaysSo) {
  if (testEndpointsEnabled()) GTEST_SKIP() << "this build reads test endpoints (KORVEL_TEST_ENDPOINTS=ON)";
  const ReleaseSigner signer(2048);
  const TestCa ca("Update wiring authority");
  setTestEndpoints(signer, ca);

  const UpdateEndpoints& endpoints = wired();

  EXPECT_EQ(endpoints.bucketOrigin, KORVEL_UPDATE_BUCKET_ORIGIN);
  EXPECT_EQ(endpoints.mirrorOrigin, KORVEL_UPDATE_MIRROR_ORIGIN);
  EXPECT_EQ(endpoints.publicKey(), ReleaseSignature::builtInPublicKey());
  EXPECT_EQ(endpoints.transport.security, nullptr);
  EXPECT_FALSE(BackendAddress::fromEnvironment().trustedPem.has_value());
  for (const char* name : {kUpdateBucketOriginVariable, kUpdateMirrorOriginVariable, kUpdatePublicKeyFileVariable,
                           kBackendCaFileVariable}) {
    EXPECT_TRUE(logs.containsFragment(std::string(name) + " is ignored in this build")) << name;
  }
  for (const std::string& value : {std::string("127.0.0.1:8443"), std::string("127.0.0.1:9443"),
                                    (folder / "release_key.asc").string(), (folder / "ca.pem").string()}) {
    EXPECT_FALSE(logs.containsFragment(value)) << "the log names no value: " << value;
  }
}

TEST_F(UpdateWiringTest, WithoutTheVariablesTheBuiltInOriginsAndKeyStand) {
  const UpdateEndpoints& endpoints = wired();

  EXPECT_EQ(endpoints.bucketOrigin, KORVEL_UPDATE_BUCKET_ORIGIN);
  EXPECT_EQ(endpoints.mirrorOrigin, KORVEL_UPDATE_MIRROR_ORIGIN);
  EXPECT_EQ(endpoints.publicKey(), ReleaseSignature::builtInPublicKey());
  EXPECT_EQ(endpoints.transport.security, nullptr);
}

// A key file that cannot be read, or is larger than any key, never leaves the release key
// trusted in its place.
TEST_F(UpdateWiringTest, AnUnreadableOrOversizedKeyFileTrustsNoKey) {
  if (!testEndpointsEnabled()) GTEST_SKIP() << "this build reads no test endpoints (KORVEL_TEST_ENDPOINTS=OFF)";
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", (folder / "absent.asc").string()},
      {"oversized", write("huge.asc", std::string(kUpdatePublicKeyFileLimit + 1, 'k'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setenv(kUpdatePublicKeyFileVariable, c.path.c_str(), 1);
    const UpdateEndpoints endpoints = updateEndpointsFromEnvironment(BackendAddress::fromEnvironment());
    EXPECT_FALSE(endpoints.trustedPublicKey.empty());
    EXPECT_NE(endpoints.publicKey(), ReleaseSignature::builtInPublicKey());
  }
}

// The backend's authority file is read within its bound: a larger one trusts nothing more, and
// the updater's transport stays the default one.
TEST_F(UpdateWiringTest, AnOversizedAuthorityFileIsNotRead) {
  setenv(kBackendCaFileVariable, write("huge.pem", std::string(kBackendCaFileLimit + 1, 'c')).c_str(), 1);

  const BackendAddress backend = BackendAddress::fromEnvironment();

  EXPECT_FALSE(backend.trustedPem.has_value());
  EXPECT_EQ(updateEndpointsFromEnvironment(backend).transport.security, nullptr);
}

}  // namespace
}  // namespace korvel::app
