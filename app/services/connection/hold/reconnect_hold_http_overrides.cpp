#include "app/services/connection/hold/reconnect_hold_http_overrides.h"

#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/hold/reconnect_hold_http_client.h"

namespace korvel::app {

namespace http = toolkit::http;

void ReconnectHoldHttpOverrides::install() {
  if (installed()) return;
  http::HttpOverrides::setCurrent(std::make_shared<ReconnectHoldHttpOverrides>(http::HttpOverrides::current()));
}

bool ReconnectHoldHttpOverrides::installed() {
  return std::dynamic_pointer_cast<ReconnectHoldHttpOverrides>(http::HttpOverrides::current()) != nullptr;
}

std::shared_ptr<http::HttpClientAdapter> ReconnectHoldHttpOverrides::createAdapter(
    toolkit::async::Executor& executor, const http::CurlAdapterSettings& settings) {
  std::shared_ptr<http::HttpClientAdapter> inner =
      _previous ? _previous->createAdapter(executor, settings) : http::HttpOverrides::createAdapter(executor, settings);
  return std::make_shared<ReconnectHoldHttpClient>(std::move(inner));
}

std::string ReconnectHoldHttpOverrides::findProxy(const std::string& url, const Environment& environment) {
  if (std::optional<std::string> rule = ReconnectHold::proxyFor(url)) return *rule;
  if (_previous) return _previous->findProxy(url, environment);
  return http::HttpOverrides::findProxy(url, environment);
}

}  // namespace korvel::app
