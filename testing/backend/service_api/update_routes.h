#pragma once

// UpdateRoutes: the app updater's release files, as the update bucket serves them and as the
// site mirror serves them under "/__builds" followed by the same path. A test publishes the
// bytes (a manifest, its ".asc", an installer) at a path; any host of the backend answers
// them. A "Range: bytes=N-" is answered with 206 and the rest from N.
//
//   routes.publish("/latest/release.json", manifestBytes);
//   routes.publish("/latest/release.json.asc", signature);
//   routes.publish("/builds/2.5.0/KorvelVPN-Setup.exe", installer, "application/octet-stream");
//   routes.cutNextAfter("/builds/2.5.0/KorvelVPN-Setup.exe", 4096);   // the next whole answer stops there
//   routes.publishOnMirror("/latest/release.json", otherBytes);       // the mirror's copy differs

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class UpdateRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kMirrorPrefix = "/__builds";

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  void publish(const std::string& path, std::string bytes, std::string contentType = "application/json");
  void withdraw(const std::string& path);
  // Both the bucket's and the mirror's copy answer the mirror's bytes (for a tampered
  // bucket): none keeps the bucket's own.
  void publishOnMirror(const std::string& path, std::string bytes);
  // The next answer for the whole file (a request without a range) carries only its first
  // `bytes` bytes.
  void cutNextAfter(const std::string& path, std::size_t bytes);
  void clear();

 private:
  struct File {
    std::string bytes;
    std::string contentType;
  };
  mutable std::mutex _mutex;
  std::map<std::string, File> _files;
  std::map<std::string, std::string> _mirrorCopies;
  std::map<std::string, std::size_t> _cuts;
};

}  // namespace korvel::testing::backend
