#pragma once

// LetterClickLinks: the click-tracking links of the e-mails the backend sends. Such a link
// is "https://<an own mail-link or site host>/__api/m/t/c/<32 lower-case hex digits>", with
// an optional label in the query parameter "t". When the app is opened with one, the
// backend's click counter is asked (GET, 8 s) where it leads ({"url": ...}); that target is
// opened in the browser, or a purchase link of the app is handed to the order handler. When
// the counter gives no usable target, the link itself is opened, so a click never goes
// nowhere. Each outcome is one "ui_action" event {"action": "letter_link", "result",
// "label", "reason"}; the same token delivered again within 10 s is ignored.
//
//   if (LetterClickLinks::consider(link, [](std::string order) { route(order, "letter"); })) return;
//
// Static members only; setContext() starts a new world (tests). Runs on the app's event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

struct LetterClickLinksContext {
  // The clock of the repeat window; null: the executor's.
  const time::Clock* clock = nullptr;
  // The counter request's transport settings (a fresh transport per request).
  toolkit::http::CurlAdapterSettings curl;
  // Makes one request's transport; empty: a libcurl transport with `curl`.
  std::function<std::shared_ptr<toolkit::http::HttpClientAdapter>(toolkit::async::Executor&)> makeTransport;
};

class LetterClickLinks {
 public:
  static constexpr std::string_view kCounterPathPrefix = "/__api/m/t/c/";
  static constexpr time::Duration kRepeatWindow = std::chrono::seconds(10);
  static constexpr time::Duration kFetchBound = std::chrono::seconds(8);
  static constexpr std::size_t kMaxCounterReplyBytes = 16 * 1024;

  // Hands a purchase link of the app to the app's own link handling.
  using OrderHandler = std::function<void(std::string purchaseLink)>;

  // Replaces the collaborators and forgets the last token.
  static void setContext(LetterClickLinksContext context);

  // True when the link is a counter link (now being handled, or ignored as a repeat); false
  // when it is none and the caller should try its other kinds of link.
  static bool consider(const std::optional<std::string>& uri, OrderHandler order);
  // The 32-digit token of a counter link; none for any other link.
  static std::optional<std::string> tokenOf(const std::optional<std::string>& uri);
  // Asks the counter and opens what it names (or the link itself); completes when opened.
  static toolkit::async::Future<void> handle(std::string uri, OrderHandler order);

  struct Fetched {
    std::string body;
    int status = 0;
  };
  // One GET of the counter link on a transport of its own: 8 s connect and receive time-outs,
  // no redirects, every status an answer, "Accept: application/json".
  static toolkit::async::Future<Fetched> _fetch(std::string uri);
  // launchUrl in an external application; false (and a debug line) when that failed.
  static toolkit::async::Future<bool> _openInBrowser(std::string uri);
  static void _event(const std::string& result, const std::string& label, const std::string& reason);
  // The query parameter "t" lower-cased when it is 1 to 32 of a-z, 0-9, "_" and "-"; else "link".
  static std::string _label(std::string_view uri);
  // The counter link's shape with any 32 characters (but "/") as its token.
  static bool _isCounterShaped(const std::optional<std::string>& uri);
  // One of the built-in mail-link hosts, an own website host on the alternate domain, or a
  // site-mirror or mail-link host of the signed domain configuration.
  static bool _isCounterHost(std::string_view host);
};

}  // namespace korvel::app
