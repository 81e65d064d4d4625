/*
 * Sends a request to each given endpoint at once over one shared client and settles a single
 * future with the outcome. Each request runs in its own coroutine, which turns exceptions into
 * false, and a callback per endpoint either reports success or lowers a shared count. The callback
 * that decides first completes the future and closes the client. The default list is a built-in
 * table whose addresses the environment can replace while the status checks keep their positions.
 */
#include "app/features/autofix/network/autofix_connectivity_race.h"

#include <cstdlib>

#include "lib/log/log.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
namespace http = toolkit::http;

// Public connectivity-check services of three providers.
std::vector<FallbackEndpoint> builtInEndpoints() {
  return {
      {"https://connectivitycheck.gstatic.com/generate_204", accept200To204},
      {"https://cp.cloudflare.com/generate_204", accept200To204},
      {"https://captive.apple.com/hotspot-detect.html", accept200Only},
  };
}

// Reads what is left of an answer's body, ignoring errors, so that the transfer ends.
async::Task<> drainBody(std::shared_ptr<http::BodyStream> body) {
  try {
    // A null body skips the loop and an empty piece ends it; the bound is given for each piece,
    // not for the body as a whole.
    while (body) {
      const async::Future<std::optional<std::string>> piece = body->next(kFallbackStageBound);
      if (!(co_await piece)) break;
    }
  } catch (...) {
  }
}

// One endpoint: true when it answered an accepted status within the bounds.
async::Task<bool> tryEndpoint(http::HttpClient client, FallbackEndpoint endpoint) {
  try {
    // The outer 8 s (4 s x 2) cap connecting and the response head together; running out of time
    // throws and ends as false below.
    const async::Future<http::StreamedResponse> head =
        async::timeout(client.stream(endpoint.url), kFallbackStageBound * 2);
    const http::StreamedResponse response = co_await head;
    // Not awaited, because the verdict needs the status alone and must not wait for the body.
    drainBody(response.body);
    co_return endpoint.accepts && endpoint.accepts(response.statusCode);
  } catch (...) {
    co_return false;
  }
}

}  // namespace

bool accept200To204(int status) { return status >= 200 && status <= 204; }

bool accept200Only(int status) { return status == 200; }

std::vector<FallbackEndpoint> fallbackEndpointsFromEnvironment() {
  std::vector<FallbackEndpoint> out = builtInEndpoints();
  const char* value = std::getenv(kConnectivityUrlsVariable);
  if (value == nullptr) return out;
  std::vector<std::string> urls;
  for (std::string_view item : text::split(value, ',')) {
    const std::string_view trimmed = text::trim(item);
    if (!trimmed.empty()) urls.emplace_back(trimmed);
  }
  // Blank items are dropped before counting, so "a, ,b,c" replaces all three addresses, while
  // "a,b" changes none.
  if (urls.size() != out.size()) return out;
  // Only the address changes: whatever stands third must still answer exactly 200.
  for (std::size_t i = 0; i < out.size(); ++i) out[i].url = urls[i];
  return out;
}

const std::vector<FallbackEndpoint>& defaultFallbackEndpoints() {
  static const std::vector<FallbackEndpoint> endpoints = fallbackEndpointsFromEnvironment();
  return endpoints;
}

async::Future<bool> raceConnectivityFallback(std::vector<FallbackEndpoint> endpoints, HttpAdapterFactory makeAdapter) {
  async::Completer<bool> done;
  // With no endpoint no callback would ever run, and the future would stay open for good.
  if (endpoints.empty()) {
    done.complete(false);
    return done.future();
  }
  std::optional<http::HttpClient> made;
  try {
    // Every status passes validation, so that judging it is left to the endpoint's own check.
    made.emplace(http::BaseOptions{.responseType = http::ResponseType::plain,
                                   .connectTimeout = kFallbackStageBound,
                                   .receiveTimeout = kFallbackStageBound,
                                   .followRedirects = false,
                                   .validateStatus = [](int) { return true; }},
                 makeAdapter ? makeAdapter() : http::createHttpAdapter(*async::Executor::current()));
  } catch (...) {
    log::debug("autofix", "network: connectivity race not started: " + async::describe(std::current_exception()));
    done.complete(false);
    return done.future();
  }
  const http::HttpClient client = *made;
  // Counts the endpoints that have not failed. A success does not lower it, so it cannot reach 0
  // once one endpoint has succeeded: fail, fail, success goes 3, 2, 1 and decides true.
  auto open = std::make_shared<std::size_t>(endpoints.size());
  const auto decide = [done, client](bool online) {
    // A second success finds the future completed and stops here, so the client is closed once.
    if (!done.tryComplete(online)) return;
    try {
      client.close(true);
    } catch (...) {
    }
  };
  for (FallbackEndpoint& endpoint : endpoints) {
    tryEndpoint(client, std::move(endpoint)).future().onComplete([open, decide](const async::Future<bool>& answered) {
      if (!answered.hasError() && answered.value()) {
        decide(true);
      } else if (--*open == 0) {
        decide(false);
      }
    });
  }
  return done.future();
}

}  // namespace korvel::app
