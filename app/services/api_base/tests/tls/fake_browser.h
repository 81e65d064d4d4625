#pragma once

// FakeBrowser: the system browser of the TLS tests. The outbound-link launcher hands it every
// URL it opens; it records the URL and loads it from the local backend (so opening the
// backend's browser action page confirms a challenge, and opening its payment page settles an
// order), answering true once the page answered with 200. `outcome` is added to the page's
// query when set ("failed": the provider or gateway refused).

#include <string>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app::testing {

class FakeBrowser final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(url);
    if (!outcome.empty()) url += (url.find('?') == std::string::npos ? "?outcome=" : "&outcome=") + outcome;
    return load(std::move(url), &pageStatus).future();
  }

  std::vector<std::string> opened;
  std::string outcome;
  int pageStatus = 0;

 private:
  static toolkit::async::Task<bool> load(std::string url, int* status) {
    toolkit::http::BaseOptions options;
    options.validateStatus = [](int) { return true; };
    const toolkit::http::HttpClient client(std::move(options));
    ApiEndpoint::configureMirrorHttpClient(client);
    try {
      toolkit::async::Future<toolkit::http::Response> loading = client.get(url);
      const toolkit::http::Response page = co_await loading;
      *status = page.statusCode;
    } catch (...) {
      *status = -1;
    }
    client.close(false);
    co_return *status == 200;
  }
};

}  // namespace korvel::app::testing
