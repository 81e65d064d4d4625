#pragma once

// HttpUpdateTransport: the updater's HTTP side, on a client of its own (connect 10 s,
// receive 30 s, send 10 s, redirects followed, "Cache-Control: no-cache" on every request).
//
//   std::string manifest = co_await transport.getBytes(url);        // 2xx, bounded
//   co_await transport.download(url, partPath, cancel, offset, file.bytes, onProgress);
//
// download() asks for "Range: bytes=<offset>-" when the offset is at least 1 and appends to
// the partial file only on a 206; a 200 rewrites it from the start. Only 200 and 206 are
// accepted. The file never grows past the expected size: a body that would take it there
// (counted from the offset when appending, from 0 when rewriting) is stopped and fails as
// UpdateOversizeError. The partial file is flushed and closed on every way out; a cancelled
// download fails as the HTTP client's cancellation, a file that cannot be written as
// UpdateFileError.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/services/update/download/update_cancel.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {

// The partial file could not be opened or written.
class UpdateFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The answer's body would take the file past its expected size.
class UpdateOversizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpUpdateTransport {
 public:
  // The manifest and its signature are small; the installer streams to disk, never past
  // the size its signed manifest names.
  static constexpr std::size_t kMaxSmallBytes = 1024 * 1024;

  HttpUpdateTransport(toolkit::async::Executor& executor, toolkit::http::CurlAdapterSettings settings);

  toolkit::async::Future<std::string> getBytes(std::string url) const;
  // `total`: the whole file's expected size. Progress: bytes of the file so far (the offset
  // included when appending).
  toolkit::async::Task<> download(std::string url, std::string partPath, UpdateCancel cancel, std::int64_t offset,
                                  std::int64_t total, std::function<void(std::int64_t)> progress) const;

 private:
  toolkit::http::HttpClient _client;
};

}  // namespace korvel::app
