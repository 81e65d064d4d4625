#pragma once

// One page load by headless Chromium inside the client namespace, timed by the browser
// itself: the destination's /page/<n> sets its title to the milliseconds from the
// navigation's start to its load event, which the dumped DOM shows. Each load runs a fresh
// browser with a profile of its own (nothing cached, no connection kept from a load before),
// as an unprivileged user with the browser's own sandbox. HTTPS trusts the destination's one
// key (its pin), nothing else; `proxy` ("socks5://127.0.0.1:9310") sends every connection
// through a SOCKS proxy, empty: straight out of the namespace (through the tunnel, when it
// is up).
//
//   if (browserUnavailable(chromium).empty()) {
//     runtime::Result<double> ms = loadPageInBrowser(client, {.chromium = chromium, .url = url, .pin = pin});
//   }

#include <string>

#include "lib/runtime/result.h"
#include "testing/live/live_client.h"

namespace korvel::testing::live {

struct BrowserLoad {
  std::string chromium = "/usr/bin/chromium";
  std::string url;
  std::string proxy;
  std::string pin;  // base64 SHA-256 of the SubjectPublicKeyInfo HTTPS may present
};

// Why the browser cannot load pages here; empty when it can.
std::string browserUnavailable(const std::string& chromium);

// The load's milliseconds, as the page measured them.
runtime::Result<double> loadPageInBrowser(const LiveClient& client, const BrowserLoad& load);

}  // namespace korvel::testing::live
