/*
 * Publishes a signed release for the updater: it derives the next version, writes the public key
 * to a file, and puts the installer, a manifest and its signature on the update routes. The
 * manifest's size and hash come from the same bytes that are served as the installer, and the
 * signature covers the same text that is served as the manifest. The key file is written first, so
 * a failure there leaves the routes untouched.
 */
#include "testing/backend/service_api/update_release.h"

#include <fstream>
#include <stdexcept>

#include "lib/crypto/sha256.h"
#include "lib/json/writer.h"
#include "testing/backend/core/release_signer.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kInstallerName = "KorvelVPN-Setup.exe";

// What the test installer does: it leaves a mark beside itself and ends.
constexpr const char* kInstallerScript =
    "#!/bin/sh\n"
    "# The test backend's stand-in installer: marks that the updater handed over to it.\n"
    "printf '%s\\n' \"$*\" > \"$(dirname \"$0\")/installer-ran.txt\"\n";

}  // namespace

std::string nextVersion(const std::string& version) {
  // Walks back over the trailing digits only, so the number grows without a carry: "1.4.9" gives
  // "1.4.10".
  std::size_t start = version.size();
  while (start > 0 && version[start - 1] >= '0' && version[start - 1] <= '9') --start;
  const std::string digits = version.substr(start);
  // Nine digits at most keep the sum within a 32-bit unsigned long: 999999999 becomes 1000000000.
  if (digits.empty() || digits.size() > 9) throw std::invalid_argument("no version number at the end of " + version);
  return version.substr(0, start) + std::to_string(std::stoul(digits) + 1);
}

PublishedRelease publishTestRelease(UpdateRoutes& routes, const std::string& origin,
                                    const std::filesystem::path& folder, const std::string& appVersion) {
  PublishedRelease out;
  out.version = nextVersion(appVersion);
  const ReleaseSigner& signer = ReleaseSigner::shared();
  std::filesystem::create_directories(folder);
  out.publicKeyFile = folder / "release_key.asc";
  {
    std::ofstream file(out.publicKeyFile, std::ios::binary | std::ios::trunc);
    file << signer.publicKey();
    // Flushing by hand brings out a failed write here; the destructor would swallow it.
    if (!file.flush()) throw std::runtime_error("cannot write " + out.publicKeyFile.string());
  }
  const std::string installer = kInstallerScript;
  const std::string installerPath = "/builds/" + out.version + "/" + kInstallerName;
  const json::Json manifest{
      {"version", out.version},
      {"files", json::Json::array({{{"key", kInstallerName},
                                    {"version", out.version},
                                    {"bytes", installer.size()},
                                    {"sha256", crypto::sha256Hex(crypto::asBytes(installer))},
                                    {"url", origin + installerPath}}})}};
  // Written out once, because the signature holds only for exactly these bytes.
  const std::string text = json::writeCompact(manifest, json::Utf8Policy::RefuseInvalid).value();
  routes.publish("/latest/release.json", text);
  routes.publish("/latest/release.json.asc", signer.sign(text), "text/plain");
  routes.publish(installerPath, installer, "application/octet-stream");
  return out;
}

}  // namespace korvel::testing::backend
