#pragma once

// HttpOverrides: the process-wide hook for how HTTP transports are made and which proxy a
// request goes through. Without overrides a transport is a CurlHttpAdapter and no request
// takes a proxy it does not name itself.
//
//   class Gated : public HttpOverrides {
//     std::shared_ptr<HttpClientAdapter> createAdapter(async::Executor& e, const CurlAdapterSettings& s) override {
//       return std::make_shared<GatedAdapter>(HttpOverrides::createAdapter(e, s));
//     }
//   };
//   HttpOverrides::setCurrent(std::make_shared<Gated>());
//   auto transport = createHttpAdapter(executor, settings);   // a GatedAdapter now
//
// findProxy answers a proxy rule for a URL: "DIRECT", or "PROXY host:port", several joined
// by ";" (the first that names a proxy wins). The libcurl adapter asks it, with the process
// environment, for every request that names no proxy of its own.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/curl_adapter_settings.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::toolkit::http {

class HttpOverrides {
 public:
  using Environment = std::map<std::string, std::string>;

  virtual ~HttpOverrides() = default;

  // Default: a CurlHttpAdapter with the settings.
  virtual std::shared_ptr<HttpClientAdapter> createAdapter(async::Executor& executor,
                                                           const CurlAdapterSettings& settings);
  // Default: "DIRECT". The toolkit never takes a proxy from the environment by itself.
  virtual std::string findProxy(const std::string& url, const Environment& environment);

  // The installed overrides, or null. Safe from any thread.
  static std::shared_ptr<HttpOverrides> current();
  // Null removes them.
  static void setCurrent(std::shared_ptr<HttpOverrides> overrides);
};

// A transport made the process-wide way: by the current overrides, else a CurlHttpAdapter.
std::shared_ptr<HttpClientAdapter> createHttpAdapter(async::Executor& executor, CurlAdapterSettings settings = {});

// The proxy URL ("http://host:port") of the first entry of a rule that names one; none for
// "DIRECT" and for a rule without a usable entry.
std::optional<std::string> proxyUrlFromRule(std::string_view rule);

// The proxy the current overrides choose for a URL, asked with the process environment;
// none without overrides or when they answer "DIRECT".
std::optional<std::string> processProxyFor(const std::string& url);

}  // namespace korvel::toolkit::http
