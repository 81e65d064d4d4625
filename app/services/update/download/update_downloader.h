#pragma once

// UpdateDownloader: gets a verified installer onto the disk. It fetches the release manifest
// with its detached signature and uses it only when the signature verifies against the
// trusted release key and the signature is not older than the newest one already accepted
// (so a replayed old manifest cannot roll the offer back); then it downloads the file into
// the updates folder through a ".part" file that survives interruptions, resumes with a
// range request, tries every address and its site mirror in turn, and keeps the file only
// when its size and SHA-256 equal the signed manifest's.
//
//   UpdateDownloader downloader({.transport = t, .folder = [] { return updatesFolder(); }});
//   SignedManifest signed = co_await downloader.fetchSignedManifest(false);
//   std::string path = co_await downloader.download(file, cancel, onProgress, false);
//
// Failures are UpdateFailureError: (network, "manifest_unreachable"), (integrity,
// "signature"), (integrity, "replayed"), (disk, "mkdir" / "write" / "rename"), (integrity,
// "size" / "sha256"), (network, "download"), (network, "cancelled").

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/update/check/update_endpoints.h"
#include "app/services/update/download/http_update_transport.h"
#include "app/services/update/download/update_cancel.h"
#include "app/services/update/manifest/release_manifest.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/worker_pool.h"

namespace korvel::app {

struct SignedManifest {
  ReleaseManifest manifest;
  // "bucket" or "mirror".
  std::string source;
  // The signature's creation time, seconds since the Unix epoch.
  std::int64_t signedAt = 0;
};

class UpdateDownloader {
 public:
  // The newest signature time accepted so far (seconds since the Unix epoch).
  static constexpr const char* kSignedAtKey = "update_manifest_signed_at";

  struct Context {
    std::shared_ptr<HttpUpdateTransport> transport;
    // The updates folder ("updates" under the application support folder).
    std::function<std::string()> folder;
    // Where the addresses and the trusted key come from; unset: UpdateEndpoints::current().
    std::function<UpdateEndpoints()> endpoints;
  };
  using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

  explicit UpdateDownloader(Context context);

  toolkit::async::Task<SignedManifest> fetchSignedManifest(bool preferMirror) const;
  // The finished file's path.
  toolkit::async::Task<std::string> download(ReleaseFile file, UpdateCancel cancel, Progress progress,
                                             bool preferMirror) const;
  // Deletes every entry of the updates folder but `keep` and `keep` + ".part" (all without
  // a name). Errors skip the entry.
  void prune(std::optional<std::string> keep) const;
  // 64 lower-case hexadecimal digits, computed on a worker.
  toolkit::async::Future<std::string> sha256Of(std::string path) const;
  // The file's whole-content check, also made right before an installer is launched.
  toolkit::async::Task<bool> matches(std::string path, std::int64_t bytes, std::string sha256) const;
  std::string folder() const { return _context.folder(); }

  // version (runs other than letters, digits and "." as one "-"), "-", the digest's first
  // 12 digits, "-", the key: "2.5.0-40-0123456789ab-KorvelVPN-Setup.exe".
  static std::string fileNameFor(const ReleaseFile& file);

 private:
  UpdateEndpoints endpoints() const;
  Context _context;
  std::shared_ptr<toolkit::async::WorkerPool> _workers = std::make_shared<toolkit::async::WorkerPool>(1);
};

}  // namespace korvel::app
