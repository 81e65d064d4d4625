#include "app/services/update/download/http_update_transport.h"

#include <chrono>
#include <fstream>

#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {

namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;

constexpr auto kPieceWait = 30s;

http::BaseOptions transportOptions() {
  http::BaseOptions options;
  options.connectTimeout = 10s;
  options.receiveTimeout = 30s;
  options.sendTimeout = 10s;
  options.followRedirects = true;
  options.responseType = http::ResponseType::bytes;
  options.headers.set("Cache-Control", "no-cache");
  return options;
}

}  // namespace

HttpUpdateTransport::HttpUpdateTransport(toolkit::async::Executor& executor, http::CurlAdapterSettings settings)
    : _client(transportOptions(), http::createHttpAdapter(executor, std::move(settings))) {}

toolkit::async::Future<std::string> HttpUpdateTransport::getBytes(std::string url) const {
  return _client.get(std::move(url), http::Options{.maxResponseBytes = kMaxSmallBytes})
      .then([](const http::Response& response) { return response.body; });
}

toolkit::async::Task<> HttpUpdateTransport::download(std::string url, std::string partPath, UpdateCancel cancel,
                                                     std::int64_t offset,
                                                     std::function<void(std::int64_t)> progress) const {
  http::Options options{.maxResponseBytes = kMaxInstallerBytes};
  if (offset >= 1) options.headers.set("Range", "bytes=" + std::to_string(offset) + "-");
  const toolkit::async::Future<http::StreamedResponse> opened = _client.stream(url, options, cancel.token());
  http::StreamedResponse response = co_await opened;
  if (response.statusCode != 200 && response.statusCode != 206) {
    response.body->cancel();
    throw std::runtime_error("installer answered status " + std::to_string(response.statusCode));
  }
  const bool append = offset >= 1 && response.statusCode == 206;
  std::ofstream file(partPath, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!file) {
    response.body->cancel();
    throw UpdateFileError("cannot open " + partPath);
  }
  std::int64_t count = append ? offset : 0;
  std::exception_ptr failure;
  try {
    while (!cancel.cancelled()) {
      const toolkit::async::Future<std::optional<std::string>> next = response.body->next(kPieceWait);
      std::optional<std::string> piece = co_await next;
      if (!piece) break;
      if (cancel.cancelled()) break;
      file.write(piece->data(), static_cast<std::streamsize>(piece->size()));
      if (!file) throw UpdateFileError("cannot write " + partPath);
      count += static_cast<std::int64_t>(piece->size());
      if (progress) progress(count);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  file.flush();
  file.close();
  if (cancel.cancelled()) {
    response.body->cancel();
    throw http::HttpException::cancelled(nullptr, "cancelled");
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace korvel::app
