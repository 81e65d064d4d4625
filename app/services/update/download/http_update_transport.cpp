/*
 * Reads small files whole into memory and streams an installer into a partial file, both through
 * one client whose options are set here. A download opens the stream, decides from the status code
 * whether to append or rewrite, then copies pieces while counting them against the expected size.
 * An error met while copying is held until the file is closed, so a caller that catches it can
 * measure the partial file and resume from there. Cancellation outranks a held error.
 */
#include "app/services/update/download/http_update_transport.h"

#include <chrono>
#include <fstream>

#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {

namespace {

using namespace std::chrono_literals;
namespace http = toolkit::http;

// Handed to the wait for one piece, not to the whole transfer, so it sets no limit on the length
// of a steady download.
constexpr auto kPieceWait = 30s;

// The client stopped an answer at the request's bound.
bool tooLarge(const http::HttpException& e) { return e.cause() == http::FailureCause::responseTooLarge; }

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
                                                     std::int64_t offset, std::int64_t total,
                                                     std::function<void(std::int64_t)> progress) const {
  // Refused before any request goes out: with a total of 100, offset 100 has no byte left to ask
  // for. It also keeps the cast of total to an unsigned size below from seeing a negative number.
  if (total < 1 || offset < 0 || offset >= total) throw UpdateOversizeError("nothing is left to fetch");
  // No body may be longer than the whole file (a 200 sends it whole); the loop below holds
  // an appended body to what is left after the offset.
  http::Options options{.maxResponseBytes = static_cast<std::size_t>(total)};
  if (offset >= 1) options.headers.set("Range", "bytes=" + std::to_string(offset) + "-");
  const toolkit::async::Future<http::StreamedResponse> opened = _client.stream(url, options, cancel.token());
  http::StreamedResponse response;
  try {
    response = co_await opened;
  } catch (const http::HttpException& e) {
    if (tooLarge(e)) throw UpdateOversizeError("installer announced more than " + std::to_string(total) + " bytes");
    throw;
  }
  if (response.statusCode != 200 && response.statusCode != 206) {
    response.body->cancel();
    throw std::runtime_error("installer answered status " + std::to_string(response.statusCode));
  }
  // With offset 500 and total 2000, a 206 appends, counts from 500 and may add 1500 bytes; a 200
  // truncates the file and counts from 0. A 206 to a request that sent no range also truncates.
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
      // The cancel may have come while the piece was awaited; this second look keeps that piece
      // out of the file.
      if (cancel.cancelled()) break;
      // Checked before the write, so the file itself never passes the total. At count 900 of 1000,
      // a piece of 100 fits and one of 101 throws. Count never exceeds total, so the subtraction
      // cannot go negative.
      if (static_cast<std::int64_t>(piece->size()) > total - count) {
        throw UpdateOversizeError("installer is longer than " + std::to_string(total) + " bytes");
      }
      file.write(piece->data(), static_cast<std::streamsize>(piece->size()));
      if (!file) throw UpdateFileError("cannot write " + partPath);
      count += static_cast<std::int64_t>(piece->size());
      if (progress) progress(count);
    }
  } catch (const http::HttpException& e) {
    failure = tooLarge(e) ? std::make_exception_ptr(UpdateOversizeError("installer is longer than " +
                                                                        std::to_string(total) + " bytes"))
                          : std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  file.flush();
  file.close();
  // Tested ahead of the held failure, because a cancel may itself surface as an error from the
  // wait. A cancel that arrives after the last piece still fails the download.
  if (cancel.cancelled()) {
    response.body->cancel();
    throw http::HttpException::cancelled(nullptr, "cancelled");
  }
  if (failure) {
    response.body->cancel();
    std::rethrow_exception(failure);
  }
}

}  // namespace korvel::app
