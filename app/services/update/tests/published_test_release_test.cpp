// The release the test backend program publishes for a run by hand (korvel_test_backend
// --publish-update): the updater takes it as it takes a real one, signed by the key the
// program wrote to its file, for the version after the app's, with an installer script.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/services/update/tests/update_world.h"
#include "testing/backend/service_api/update_release.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::nextVersion;
using korvel::testing::backend::publishTestRelease;

std::string contentOf(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

TEST(PublishedTestReleaseVersion, IsTheAppsWithItsLastNumberOneHigher) {
  EXPECT_EQ(nextVersion("0.1.0"), "0.1.1");
  EXPECT_EQ(nextVersion("2.4.9"), "2.4.10");
  EXPECT_EQ(nextVersion("7"), "8");
  EXPECT_THROW(nextVersion("2.4.0-beta"), std::invalid_argument);
  EXPECT_THROW(nextVersion(""), std::invalid_argument);
}

class PublishedTestReleaseTest : public testing::UpdateWorld {};

TEST_F(PublishedTestReleaseTest, VerifiesAgainstTheWrittenKeyAndDownloadsTheInstallerScript) {
  const auto release = publishTestRelease(routes(), kBucket, std::filesystem::path(root) / "published", "2.4.9");
  EXPECT_EQ(release.version, "2.4.10");
  UpdateEndpoints endpoints = UpdateEndpoints::current();
  endpoints.trustedPublicKey = contentOf(release.publicKeyFile);
  UpdateEndpoints::set(endpoints);

  const SignedManifest signedManifest = wait(downloader->fetchSignedManifest(false));
  EXPECT_EQ(signedManifest.source, "bucket");
  const ReleaseFile& file = signedManifest.manifest.files.at("KorvelVPN-Setup.exe");
  EXPECT_EQ(file.version, "2.4.10");
  const std::string path = wait(downloader->download(file, UpdateCancel(), nullptr, false));
  EXPECT_EQ(contentOf(path).rfind("#!/bin/sh\n", 0), 0u);
}

}  // namespace
}  // namespace korvel::app
