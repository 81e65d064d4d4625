/*
 * Takes a latency measurement with nested coroutines: measure sends a warm-up and then the samples
 * through request, which makes one or two calls of tryOnce. A failed request comes up through them
 * as an empty optional, not as an exception. They share one State by shared_ptr, so a running
 * measurement keeps its settings, clients and closed flag even when the probe object is gone.
 * close sets that flag, and it is tested before a new try starts, so a closed probe sends nothing
 * more.
 */
#include "app/features/best_location/probes/https_location_probe.h"

#include <algorithm>
#include <vector>

#include "lib/log/log.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using toolkit::async::Task;

constexpr const char* kTag = "LocationProbe";
// A probe answer is small; a bigger one is read and dropped, up to this much.
constexpr std::size_t kMaxProbeBody = std::size_t{16} << 20;

// The IPv4 restriction is a setting of the adapter, not of a request, which is why a second client
// is needed for the IPv4 tries.
http::HttpClient makeClient(toolkit::async::Executor& executor, time::Duration timeout, bool ipv4Only) {
  http::CurlAdapterSettings settings;
  settings.ipv4Only = ipv4Only;
  return http::HttpClient(http::BaseOptions{.connectTimeout = timeout}, http::createHttpAdapter(executor, settings));
}

std::string describeFailure(const std::exception_ptr& error) {
  if (const http::HttpException* e = http::asHttpException(error)) {
    std::string text(http::failureKindName(e->kind()));
    if (!e->transportError().message.empty()) text += ": " + e->transportError().message;
    return text;
  }
  return toolkit::async::describe(error);
}

}  // namespace

struct HttpsLocationProbe::State {
  HttpsLocationProbeArgs args;
  // Not owned: it must outlive the State, since tryOnce reads its clock and request may make a
  // client on it later.
  toolkit::async::Executor* executor = nullptr;
  std::optional<http::HttpClient> main;
  // Made at the first request that fails on the normal routes; kept until close.
  std::optional<http::HttpClient> ipv4;
  // Goes from false to true once and is not set back; a closed probe answers none to later
  // measurements.
  bool closed = false;

  // One try with one client: the time of a complete GET (head and body), or none.
  static Task<std::optional<time::Duration>> tryOnce(std::shared_ptr<State> state, http::HttpClient client,
                                                     std::string url, bool ipv4);
  // A try on the main client, then once more on the IPv4 client when that gave nothing.
  static Task<std::optional<time::Duration>> request(std::shared_ptr<State> state, std::string url);
  static Task<std::optional<time::Duration>> measure(std::shared_ptr<State> state, VpnPackage package);
};

HttpsLocationProbe::HttpsLocationProbe(HttpsLocationProbeArgs args) : _state(std::make_shared<State>()) {
  _state->args = args;
  // Dereferenced on the next line, so a probe must be made where an executor is current.
  _state->executor = toolkit::async::Executor::current();
  _state->main = makeClient(*_state->executor, args.timeout, false);
}

// Makes no call of close; a measurement in progress holds its own reference to the State.
HttpsLocationProbe::~HttpsLocationProbe() = default;

std::optional<std::string> HttpsLocationProbe::targetFor(const VpnPackage& package) {
  if (!package.probeUrl || package.probeUrl->empty()) return std::nullopt;
  const std::optional<text::Url> url = text::Url::parse(*package.probeUrl);
  if (!url || url->schemeLower() != "https" || url->host().empty()) return std::nullopt;
  return *package.probeUrl;
}

int HttpsLocationProbe::samples() const { return _state->args.samples; }
time::Duration HttpsLocationProbe::timeout() const { return _state->args.timeout; }

Task<std::optional<time::Duration>> HttpsLocationProbe::measure(VpnPackage package) {
  return State::measure(_state, std::move(package));
}

void HttpsLocationProbe::close() {
  // Set before the clients are closed: a request that fails through the closing must find the flag
  // and not go on to the IPv4 client.
  _state->closed = true;
  if (_state->main) _state->main->close(true);
  if (_state->ipv4) _state->ipv4->close(true);
}

// The client and the URL are taken by value, so the coroutine holds its own across the waits.
Task<std::optional<time::Duration>> HttpsLocationProbe::State::tryOnce(std::shared_ptr<State> state,
                                                                       http::HttpClient client, std::string url,
                                                                       bool ipv4) {
  if (state->closed) co_return std::nullopt;
  const time::Duration timeout = state->args.timeout;
  const time::Clock& clock = state->executor->clock();
  // Taken before the request opens, so a request that has to connect anew counts the name lookup
  // and TLS too.
  const time::MonoTime started = clock.now();
  std::exception_ptr failure;
  try {
    // Open, send and the wait for the head are each bounded by the time-out; the status is
    // not looked at: any complete answer counts.
    http::Options options{.headers = {{"cache-control", "no-store"}},
                          .connectTimeout = timeout,
                          .sendTimeout = timeout,
                          .receiveTimeout = timeout,
                          .maxResponseBytes = kMaxProbeBody};
    toolkit::async::Future<http::StreamedResponse> opened = client.stream(url, options);
    http::StreamedResponse answer = co_await opened;
    // The body is read to its end and dropped, within one time-out from the head.
    const time::MonoTime bodyDeadline = clock.now() + timeout;
    while (true) {
      // Worked out anew for each piece, so a slow trickle cannot stretch the limit: with 3 s and
      // pieces arriving 1 s and 2 s after the head, the next waits are 2 s and 1 s.
      const time::Duration left = bodyDeadline - clock.now();
      if (left <= time::Duration::zero()) {
        answer.body->cancel();
        throw http::HttpException(http::FailureKind::receiveTimeout, answer.request, "the body took too long");
      }
      toolkit::async::Future<std::optional<std::string>> piece = answer.body->next(left);
      std::optional<std::string> got = co_await piece;
      if (!got) break;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (ipv4) {
      // A host without an IPv4 address is an ordinary outcome here, so it gets its own short log
      // line; the result is none either way.
      const http::HttpException* e = http::asHttpException(failure);
      const std::optional<text::Url> parsed = text::Url::parse(url);
      if (e != nullptr && e->cause() == http::FailureCause::hostLookup && parsed) {
        log::debug(kTag, "No IPv4 address for " + std::string(parsed->bareHost()));
        co_return std::nullopt;
      }
    }
    log::debug(kTag, std::string(ipv4 ? "IPv4 try" : "try") + " failed: " + describeFailure(failure));
    co_return std::nullopt;
  }
  co_return std::chrono::duration_cast<std::chrono::microseconds>(clock.now() - started);
}

Task<std::optional<time::Duration>> HttpsLocationProbe::State::request(std::shared_ptr<State> state, std::string url) {
  Task<std::optional<time::Duration>> normal = tryOnce(state, *state->main, url, false);
  std::optional<time::Duration> took = co_await normal;
  // The test of closed also keeps an IPv4 client from being made after close, which would then
  // have nobody to close it.
  if (took || state->closed) co_return took;
  if (!state->ipv4) state->ipv4 = makeClient(*state->executor, state->args.timeout, true);
  // This try starts its own clock, so the time lost on the failed normal try is not in the result.
  Task<std::optional<time::Duration>> overIpv4 = tryOnce(state, *state->ipv4, url, true);
  std::optional<time::Duration> result = co_await overIpv4;
  co_return result;
}

Task<std::optional<time::Duration>> HttpsLocationProbe::State::measure(std::shared_ptr<State> state,
                                                                       VpnPackage package) {
  const std::optional<std::string> target = targetFor(package);
  if (!target || state->closed) co_return std::nullopt;
  // The warm-up opens the connection (name lookup, TLS) that the samples then reuse.
  Task<std::optional<time::Duration>> warmUp = request(state, *target);
  const std::optional<time::Duration> warm = co_await warmUp;
  // No samples after a failed warm-up: an unreachable location costs two tries at most.
  if (!warm) co_return std::nullopt;
  std::vector<time::Duration> kept;
  for (int i = 0; i < state->args.samples && !state->closed; ++i) {
    Task<std::optional<time::Duration>> sample = request(state, *target);
    if (std::optional<time::Duration> took = co_await sample) kept.push_back(*took);
  }
  if (kept.empty()) co_return std::nullopt;
  std::sort(kept.begin(), kept.end());
  // Durations of 40, 42 and 90 ms give index 1, so 42 ms; when just 40 and 90 ms succeeded, index
  // 1 is the slower one, 90 ms.
  co_return kept[kept.size() / 2];
}

}  // namespace korvel::app
