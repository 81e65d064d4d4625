#pragma once

// ReconnectHoldHttpOverrides: the process-wide HTTP overrides of the app. Every transport
// the app makes (toolkit::http::createHttpAdapter) becomes a ReconnectHoldHttpClient around
// the one the previous overrides, or the toolkit, would make; the proxy of a request is the
// reconnect hold's choice (ReconnectHold::proxyFor), else the previous overrides', else the
// toolkit's.
//
//   ReconnectHoldHttpOverrides::install();   // once at start, before any HTTP client is made

#include <memory>
#include <string>

#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {

class ReconnectHoldHttpOverrides final : public toolkit::http::HttpOverrides {
 public:
  explicit ReconnectHoldHttpOverrides(std::shared_ptr<toolkit::http::HttpOverrides> previous)
      : _previous(std::move(previous)) {}

  // Wraps the current overrides unless they already are these; a second call changes nothing.
  static void install();
  static bool installed();

  std::shared_ptr<toolkit::http::HttpClientAdapter> createAdapter(
      toolkit::async::Executor& executor, const toolkit::http::CurlAdapterSettings& settings) override;
  std::string findProxy(const std::string& url, const Environment& environment) override;

  const std::shared_ptr<toolkit::http::HttpOverrides>& previous() const { return _previous; }

 private:
  std::shared_ptr<toolkit::http::HttpOverrides> _previous;
};

}  // namespace korvel::app
