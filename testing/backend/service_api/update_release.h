#pragma once

// Publishing one signed release on the update routes for a run of the program: a release key
// made at start signs a manifest for a version after the app's, whose installer is a small
// shell script that writes "installer-ran.txt" beside itself (with the arguments it was
// given), so that a run by hand shows the hand-over to the installer. The armoured public
// key goes to a file the app is told to trust.
//
//   const PublishedRelease release = publishTestRelease(routes, "https://127.0.0.1:8443", dir, "1.4.2");
//   release.version;          // "1.4.3"
//   release.publicKeyFile;    // dir + "/release_key.asc"

#include <filesystem>
#include <string>

#include "testing/backend/service_api/update_routes.h"

namespace korvel::testing::backend {

struct PublishedRelease {
  std::string version;
  std::filesystem::path publicKeyFile;
};

// The version after `version`: its last number one higher ("1.4.2" -> "1.4.3"; "2" -> "3").
// Throws std::invalid_argument for a version that does not end in a number.
std::string nextVersion(const std::string& version);

// Publishes the release at `origin` (the address the app's update bucket names) and writes
// the key file into `folder` (made when missing). Throws std::runtime_error when the key,
// the signature or the file cannot be made.
PublishedRelease publishTestRelease(UpdateRoutes& routes, const std::string& origin,
                                    const std::filesystem::path& folder, const std::string& appVersion);

}  // namespace korvel::testing::backend
