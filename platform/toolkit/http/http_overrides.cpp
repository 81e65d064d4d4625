#include "platform/toolkit/http/http_overrides.h"

#include <unistd.h>

#include <mutex>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/http/curl_http_adapter.h"

namespace korvel::toolkit::http {

namespace {

struct Slot {
  std::mutex lock;
  std::shared_ptr<HttpOverrides> overrides;
};

Slot& slot() {
  static auto* s = new Slot;
  return *s;
}

HttpOverrides::Environment processEnvironment() {
  HttpOverrides::Environment out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    out.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return out;
}

}  // namespace

std::shared_ptr<HttpClientAdapter> HttpOverrides::createAdapter(async::Executor& executor,
                                                                const CurlAdapterSettings& settings) {
  return std::make_shared<CurlHttpAdapter>(executor, settings);
}

std::string HttpOverrides::findProxy(const std::string&, const Environment&) { return "DIRECT"; }

std::shared_ptr<HttpOverrides> HttpOverrides::current() {
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  return s.overrides;
}

void HttpOverrides::setCurrent(std::shared_ptr<HttpOverrides> overrides) {
  Slot& s = slot();
  std::lock_guard guard(s.lock);
  s.overrides = std::move(overrides);
}

std::shared_ptr<HttpClientAdapter> createHttpAdapter(async::Executor& executor, CurlAdapterSettings settings) {
  if (const std::shared_ptr<HttpOverrides> overrides = HttpOverrides::current()) {
    return overrides->createAdapter(executor, settings);
  }
  return std::make_shared<CurlHttpAdapter>(executor, std::move(settings));
}

std::optional<std::string> proxyUrlFromRule(std::string_view rule) {
  while (!rule.empty()) {
    const std::size_t cut = rule.find(';');
    const std::string_view entry = text::trim(rule.substr(0, cut));
    rule = cut == std::string_view::npos ? std::string_view() : rule.substr(cut + 1);
    if (entry.size() < 6 || text::asciiLower(entry.substr(0, 6)) != "proxy ") continue;
    const std::string_view address = text::trim(entry.substr(6));
    if (address.empty() || address.find_first_of(" \t/") != std::string_view::npos) continue;
    return "http://" + std::string(address);
  }
  return std::nullopt;
}

std::optional<std::string> processProxyFor(const std::string& url) {
  const std::shared_ptr<HttpOverrides> overrides = HttpOverrides::current();
  if (!overrides) return std::nullopt;
  return proxyUrlFromRule(overrides->findProxy(url, processEnvironment()));
}

}  // namespace korvel::toolkit::http
