/*
 * Measures a route with single HTTP requests: head times a HEAD request and judges its status, and
 * speed downloads for a limited time and works out the rate. Both build their own client from the
 * stored transport settings, read time through _now and close the client before they return.
 * Failures do not leave these coroutines as exceptions: head turns them into a short code through
 * errorCode, and speed answers none or measures what had arrived.
 */
#include "app/features/nopay/checks/http_nopay_head_probe.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "app/features/nopay/checks/nopay_check_targets.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace http = toolkit::http;
using std::chrono::milliseconds;

namespace {

// A HEAD answer has no body; what a peer sends anyway is drained up to this.
constexpr std::size_t kHeadBodyLimit = 64 * 1024;

// Cuts off the fraction and does not round: 1,999 microseconds give 1 ms.
std::int64_t wholeMs(time::Duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000;
}

// One short-lived client per probe: nothing is shared between measurements.
http::HttpClient freshClient(const http::CurlAdapterSettings& base) {
  // Works on a copy, so the stored settings stay as they were. Decompression is off so that speed
  // counts the bytes as they were sent.
  http::CurlAdapterSettings settings = base;
  settings.decompress = false;
  return http::HttpClient(http::BaseOptions{}, http::createHttpAdapter(async::detail::requireCurrentExecutor("nopay probe"), std::move(settings)));
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

HttpNopayHeadProbe::HttpNopayHeadProbe(std::function<time::Duration()> elapsed, http::CurlAdapterSettings transport)
    : _elapsed(std::move(elapsed)), _transport(std::move(transport)) {}

// Uses the given clock if there is one, else that of the current executor, which must then exist.
// Only differences between two readings are used, so the clock's starting point does not matter.
time::Duration HttpNopayHeadProbe::_now() const {
  if (_elapsed) return _elapsed();
  return async::detail::requireCurrentExecutor("nopay checks").now().time_since_epoch();
}

// Goes from the clearest evidence to the weakest: timeouts, the failure kind, the transport cause,
// and words in the message last. Errors that are not socket failures end as "other" before the
// text is looked at.
std::string HttpNopayHeadProbe::errorCode(const std::exception_ptr& error) {
  if (async::isTimeout(error)) return "timeout";
  const http::HttpException* failure = http::asHttpException(error);
  if (!failure) return "other";
  switch (failure->kind()) {
    case http::FailureKind::connectTimeout:
    case http::FailureKind::sendTimeout:
    case http::FailureKind::receiveTimeout: return "timeout";
    case http::FailureKind::badCertificate: return "tls";
    default: break;
  }
  const http::TransportError& transport = failure->transportError();
  if (transport.cause == http::FailureCause::tlsHandshake) return "tls";
  if (!http::isSocketCause(transport.cause)) return "other";
  if (transport.cause == http::FailureCause::hostLookup) return "dns";
  // The system's text for the error number is added because the message alone may not name the
  // reason. "Connection refused", for example, becomes lower case and then matches "refused".
  std::string text = transport.message + " ";
  if (transport.osError != 0) text += std::strerror(transport.osError);
  text = text::asciiLower(text);
  if (contains(text, "lookup") || contains(text, "nodename") || contains(text, "name or service")) return "dns";
  if (contains(text, "refused")) return "refused";
  if (contains(text, "reset")) return "reset";
  if (contains(text, "timed out")) return "timeout";
  return "other";
}

// The url is taken by value because the coroutine still needs it after it has been suspended. The
// outcome always carries the time spent, also for a failure.
async::Task<NopayHeadOutcome> HttpNopayHeadProbe::head(std::string url, milliseconds timeout) {
  // Read before the client exists, so the result includes setting up the connection and not just
  // waiting for the answer.
  const time::Duration start = _now();
  http::HttpClient client = freshClient(_transport);
  NopayHeadOutcome outcome;
  try {
    // Every status is let through and redirects are not followed, so nopayStatusAccepted judges
    // the first answer itself. Otherwise an error status could end in the catch block and lose its
    // own code.
    async::Future<http::Response> asking = client.request(
        url, {},
        http::Options{.method = "HEAD",
                      .responseType = http::ResponseType::bytes,
                      .connectTimeout = timeout,
                      .sendTimeout = timeout,
                      .receiveTimeout = timeout,
                      .followRedirects = false,
                      .validateStatus = [](int) { return true; },
                      .maxResponseBytes = kHeadBodyLimit});
    const http::Response response = co_await asking;
    outcome.ms = wholeMs(_now() - start);
    outcome.ok = nopayStatusAccepted(url, response.statusCode);
    if (!outcome.ok) outcome.code = nopayStatusCode(response.statusCode);
  } catch (...) {
    outcome = NopayHeadOutcome{.ok = false, .ms = wholeMs(_now() - start), .code = errorCode(std::current_exception())};
  }
  client.close(true);
  co_return outcome;
}

// Answers whole megabits per second, or none when nothing could be measured. For example,
// 12,500,000 bytes in 10 s are 100,000,000 bits, which gives 10.
async::Task<std::optional<std::int64_t>> HttpNopayHeadProbe::speed(std::string url, milliseconds timeout) {
  http::HttpClient client = freshClient(_transport);
  std::optional<std::int64_t> mbps;
  try {
    async::Future<http::StreamedResponse> opening =
        client.stream(url, http::Options{.connectTimeout = timeout, .sendTimeout = timeout, .receiveTimeout = timeout});
    const http::StreamedResponse response = co_await opening;
    // A block page or an error answer says nothing about the route's speed.
    if (response.statusCode < 200 || response.statusCode >= 300) {
      // This return skips the cleanup at the end, so the body and the client are closed here.
      response.body->cancel();
      client.close(true);
      co_return std::nullopt;
    }
    // Time to the first byte is not part of the measurement.
    const time::Duration start = _now();
    // One deadline covers the whole download. Each read gets only what is left: with a timeout of
    // 10 s and 4 s used, the next read may wait 6 s at most.
    const time::Duration deadline = start + timeout;
    std::size_t bytes = 0;
    while (true) {
      const time::Duration left = deadline - _now();
      if (left <= time::Duration::zero()) break;
      std::optional<std::string> piece;
      // Reads have their own try block so that a failure only ends the loop. In the outer catch
      // the bytes counted so far would be lost.
      try {
        async::Future<std::optional<std::string>> reading = response.body->next(left);
        piece = co_await reading;
      } catch (...) {
        // A cut-off download, or the bound: what came so far is measured.
        break;
      }
      // No piece means that the download ended normally, before the deadline.
      if (!piece) break;
      bytes += piece->size();
    }
    response.body->cancel();
    const double seconds = std::chrono::duration<double>(_now() - start).count();
    // Without bytes the answer stays none, and the time check prevents a division by zero. A rate
    // below 0.5 rounds to 0, which still counts as a measurement.
    if (bytes > 0 && seconds > 0) {
      mbps = static_cast<std::int64_t>(std::round(static_cast<double>(bytes) * 8.0 / seconds / 1e6));
    }
  } catch (...) {
    // No answer's head: nothing measured.
  }
  client.close(true);
  co_return mbps;
}

}  // namespace korvel::app
