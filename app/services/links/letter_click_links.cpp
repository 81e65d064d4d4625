#include "app/services/links/letter_click_links.h"

#include <regex>
#include <utility>
#include <vector>

#include "app/services/checkout/purchase_entry_uri.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
namespace http = toolkit::http;

constexpr const char* kTag = "links";

struct State {
  LetterClickLinksContext context;
  std::optional<std::string> lastToken;
  std::optional<time::MonoTime> lastAt;
};

State& state() {
  static State s;
  return s;
}

const std::regex& counterPath() {
  static const std::regex pattern("^/__api/m/t/c/([0-9a-f]{32})$");
  return pattern;
}

const std::regex& anyCounterPath() {
  static const std::regex pattern("^/__api/m/t/c/[^/]{32}$");
  return pattern;
}

time::MonoTime now() {
  if (state().context.clock) return state().context.clock->now();
  async::Executor* executor = async::Executor::current();
  return executor ? executor->now() : time::MonoTime(std::chrono::steady_clock::now().time_since_epoch());
}

// The link when it is an https link without user information on the default port whose host
// is a counter host; none otherwise.
std::optional<text::Url> counterCandidate(const std::optional<std::string>& uri) {
  if (!uri) return std::nullopt;
  std::optional<text::Url> url = text::Url::parse(*uri);
  if (!url || url->schemeLower() != "https" || url->userInfo()) return std::nullopt;
  if (url->portText() && url->port() != 443) return std::nullopt;
  if (!LetterClickLinks::_isCounterHost(url->hostLower())) return std::nullopt;
  return url;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The destination a counter answer names: an http or https link with a host and without
// user information.
std::optional<std::string> destinationOf(const json::Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto url = answer.find("url");
  if (url == answer.end() || !url->is_string()) return std::nullopt;
  const std::string& text = url->get_ref<const std::string&>();
  const std::optional<text::Url> parsed = text::Url::parse(text);
  if (!parsed || (parsed->schemeLower() != "https" && parsed->schemeLower() != "http")) return std::nullopt;
  if (parsed->host().empty() || parsed->userInfo()) return std::nullopt;
  return text;
}

bool isTimeout(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const async::TimeoutException&) {
    return true;
  } catch (const http::HttpException& e) {
    return e.kind() == http::FailureKind::connectTimeout || e.kind() == http::FailureKind::receiveTimeout ||
           e.kind() == http::FailureKind::sendTimeout;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<http::HttpClientAdapter> makeTransport(async::Executor& executor) {
  const LetterClickLinksContext& c = state().context;
  if (c.makeTransport) return c.makeTransport(executor);
  return http::createHttpAdapter(executor, c.curl);
}

async::Task<LetterClickLinks::Fetched> fetchTask(std::string uri) {
  http::HttpClient client(http::BaseOptions{.responseType = http::ResponseType::plain,
                                            .connectTimeout = LetterClickLinks::kFetchBound,
                                            .receiveTimeout = LetterClickLinks::kFetchBound,
                                            .followRedirects = false,
                                            .validateStatus = [](int) { return true; },
                                            .maxResponseBytes = LetterClickLinks::kMaxCounterReplyBytes},
                          makeTransport(async::detail::requireCurrentExecutor("LetterClickLinks")));
  std::exception_ptr error;
  LetterClickLinks::Fetched fetched;
  try {
    http::Options options;
    options.headers.set("Accept", "application/json");
    async::Future<http::Response> answered = client.get(uri, std::move(options));
    const http::Response response = co_await answered;
    fetched = {.body = response.body, .status = response.statusCode};
  } catch (...) {
    error = std::current_exception();
  }
  try {
    client.close(true);
  } catch (...) {
    // A transport that cannot close has nothing left to send.
  }
  if (error) std::rethrow_exception(error);
  co_return fetched;
}

async::Task<bool> openTask(std::string uri) {
  try {
    async::Future<bool> opened = launchUrl(std::move(uri), LaunchMode::externalApplication);
    co_return co_await opened;
  } catch (...) {
    log::debug(kTag, "LetterClickLinks: browser unavailable: " + async::describe(std::current_exception()));
    co_return false;
  }
}

async::Task<void> handleTask(std::string uri, LetterClickLinks::OrderHandler order) {
  const std::string label = LetterClickLinks::_label(uri);
  std::optional<std::string> destination;
  std::string reason;
  try {
    async::Future<LetterClickLinks::Fetched> fetching =
        async::timeout(LetterClickLinks::_fetch(uri), LetterClickLinks::kFetchBound);
    const LetterClickLinks::Fetched fetched = co_await fetching;
    if (fetched.status == 200) {
      const std::optional<json::Json> answer = json::readBounded(fetched.body, LetterClickLinks::kMaxCounterReplyBytes);
      if (!answer) {
        reason = "error";
      } else {
        destination = destinationOf(*answer);
        reason = destination ? "ok" : "bad_body";
      }
    } else {
      reason = "http_" + std::to_string(fetched.status);
    }
  } catch (...) {
    reason = isTimeout(std::current_exception()) ? "timeout" : "error";
  }

  if (destination && purchaseEntryFromUri(*destination)) {
    LetterClickLinks::_event("order", label, reason);
    try {
      if (order) order(*destination);
    } catch (...) {
      log::debug(kTag, "LetterClickLinks: order link not taken: " + async::describe(std::current_exception()));
    }
    co_return;
  }
  if (destination) {
    LetterClickLinks::_event("browser", label, reason);
  } else {
    LetterClickLinks::_event("fallback", label, reason);
    destination = uri;
  }
  async::Future<bool> opened = LetterClickLinks::_openInBrowser(*destination);
  co_await opened;
}

}  // namespace

void LetterClickLinks::setContext(LetterClickLinksContext context) { state() = State{.context = std::move(context)}; }

bool LetterClickLinks::consider(const std::optional<std::string>& uri, OrderHandler order) {
  if (std::optional<std::string> token = tokenOf(uri)) {
    State& s = state();
    const time::MonoTime at = now();
    if (s.lastToken == token && s.lastAt && at - *s.lastAt < kRepeatWindow) return true;
    s.lastToken = std::move(token);
    s.lastAt = at;
    handle(*uri, std::move(order)).ignore();
    return true;
  }
  if (_isCounterShaped(uri)) {
    _event("fallback", _label(*uri), "token_shape");
    _openInBrowser(*uri).ignore();
    return true;
  }
  return false;
}

std::optional<std::string> LetterClickLinks::tokenOf(const std::optional<std::string>& uri) {
  const std::optional<text::Url> url = counterCandidate(uri);
  if (!url) return std::nullopt;
  std::smatch match;
  const std::string& path = url->path();
  if (!std::regex_match(path, match, counterPath())) return std::nullopt;
  return match[1].str();
}

async::Future<void> LetterClickLinks::handle(std::string uri, OrderHandler order) {
  try {
    return handleTask(std::move(uri), std::move(order)).future();
  } catch (...) {
    return async::makeReadyFuture();
  }
}

async::Future<LetterClickLinks::Fetched> LetterClickLinks::_fetch(std::string uri) {
  return fetchTask(std::move(uri)).future();
}

async::Future<bool> LetterClickLinks::_openInBrowser(std::string uri) { return openTask(std::move(uri)).future(); }

void LetterClickLinks::_event(const std::string& result, const std::string& label, const std::string& reason) {
  AppActionEvents::send("ui_action",
                        {{"action", "letter_link"}, {"result", result}, {"label", label}, {"reason", reason}});
}

std::string LetterClickLinks::_label(std::string_view uri) {
  static const std::regex kLabel("^[a-z0-9_-]{1,32}$");
  std::string label;
  if (const std::optional<text::Url> url = text::Url::parse(uri); url && url->query()) {
    for (const auto& [name, value] : text::queryFields(*url->query())) {
      if (name == "t") {
        label = text::asciiLower(value);
        break;
      }
    }
  }
  return std::regex_match(label, kLabel) ? label : "link";
}

bool LetterClickLinks::_isCounterShaped(const std::optional<std::string>& uri) {
  const std::optional<text::Url> url = counterCandidate(uri);
  return url && std::regex_match(url->path(), anyCounterPath());
}

bool LetterClickLinks::_isCounterHost(std::string_view rawHost) {
  const std::string host = text::asciiLower(text::trim(rawHost));
  if (host.empty()) return false;
  const SiteHostSettings& hosts = SiteEndpoint::context().hosts;
  std::vector<std::string> builtIn;
  if (!hosts.siteMirrorDomain.empty()) builtIn.push_back(text::asciiLower(hosts.siteMirrorDomain));
  const std::string alternate = text::asciiLower(hosts.alternateDomain);
  if (!alternate.empty()) {
    builtIn.push_back(alternate);
    builtIn.push_back("www." + alternate);
    builtIn.push_back("ww." + alternate);
  }
  for (const std::string& own : builtIn) {
    if (host == own) return true;
  }
  if (!alternate.empty() && endsWith(host, "." + alternate) && SiteEndpoint::isOwnedWebsiteHost(host)) return true;
  return DomainConfig::isOwnSiteHost(host);
}

}  // namespace korvel::app
