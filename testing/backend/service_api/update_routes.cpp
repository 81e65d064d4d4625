/*
 * Serves bytes that tests publish, looked up by exact path in maps that share one mutex. An answer
 * starts from the published file, takes the mirror's copy instead when the path came in under the
 * mirror prefix, settles the status for a range, and last applies a pending cut. It asks for no
 * bearer, and an unknown path or another method gets no answer, which leaves the request to other
 * modules.
 */
#include "testing/backend/service_api/update_routes.h"

namespace korvel::testing::backend {


std::optional<BackendAnswer> UpdateRoutes::answer(const ReceivedRequest& request, ServiceApiState&) {
  if (request.method != "GET") return std::nullopt;
  const std::string prefix = kMirrorPrefix;
  // The slash belongs to the test: "/__builds/latest/release.json" looks up
  // "/latest/release.json", while "/__buildsX" is an ordinary path.
  const bool mirror = request.path.rfind(prefix + "/", 0) == 0;
  const std::string path = mirror ? request.path.substr(prefix.size()) : request.path;
  std::lock_guard lock(_mutex);
  auto it = _files.find(path);
  // A mirror copy alone is not served; the path must be published too, which also gives the
  // content type.
  if (it == _files.end()) return std::nullopt;
  std::string bytes = it->second.bytes;
  if (mirror) {
    if (auto copy = _mirrorCopies.find(path); copy != _mirrorCopies.end()) bytes = copy->second;
  }
  BackendAnswer out{.status = 200, .body = nullptr, .headers = {{"Accept-Ranges", "bytes"}}};
  out.contentType = it->second.contentType;
  // The server cuts the body to a "Range: bytes=N-" itself (with its Content-Range); the
  // status says so.
  const std::string range = request.header("Range");
  if (range.rfind("bytes=", 0) == 0 && range.back() == '-') {
    std::size_t start = 0;
    const std::string digits = range.substr(6, range.size() - 7);
    // Fewer than 19 digits keeps stoull within range. "bytes=10-" yields "10"; a start at or past
    // the end leaves the status at 200.
    const bool number = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
                        digits.size() < 19;
    if (number) start = std::stoull(digits);
    if (number && start < bytes.size()) out.status = 206;
  }
  // A request with a range leaves the cut waiting. A whole one uses it up, even when the file is
  // shorter than the cut.
  if (auto cut = _cuts.find(path); cut != _cuts.end() && request.header("Range").empty()) {
    if (cut->second < bytes.size()) bytes.resize(cut->second);
    _cuts.erase(cut);
  }
  out.rawBody = std::move(bytes);
  return out;
}

void UpdateRoutes::publish(const std::string& path, std::string bytes, std::string contentType) {
  std::lock_guard lock(_mutex);
  _files[path] = File{std::move(bytes), std::move(contentType)};
}

void UpdateRoutes::withdraw(const std::string& path) {
  std::lock_guard lock(_mutex);
  _files.erase(path);
  _mirrorCopies.erase(path);
}

void UpdateRoutes::publishOnMirror(const std::string& path, std::string bytes) {
  std::lock_guard lock(_mutex);
  _mirrorCopies[path] = std::move(bytes);
}

void UpdateRoutes::cutNextAfter(const std::string& path, std::size_t bytes) {
  std::lock_guard lock(_mutex);
  _cuts[path] = bytes;
}

void UpdateRoutes::clear() {
  std::lock_guard lock(_mutex);
  _files.clear();
  _mirrorCopies.clear();
  _cuts.clear();
}

}  // namespace korvel::testing::backend
