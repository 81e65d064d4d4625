#include "app/services/domain_config/domain_config.h"

#include <algorithm>
#include <stdexcept>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/domain_config/domain_config_envelope.h"
#include "app/services/domain_config/domain_config_queries.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/utf16.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;
using toolkit::async::Task;

struct State {
  DomainConfigContext context;
  std::uint64_t generation = 0;
  std::shared_ptr<const DomainConfigDocument> document;
  std::optional<time::MonoTime> lastVerifiedAt;
  std::optional<Future<void>> restoring;
  std::optional<Future<void>> refreshing;
};

State& state() {
  static State* s = new State{};
  return *s;
}

Executor& executor() {
  if (Executor* e = state().context.executor) return *e;
  if (Executor* e = Executor::current()) return *e;
  throw std::logic_error("DomainConfig used without an executor");
}

time::MonoTime now() { return executor().clock().now(); }

const DomainConfigKeys& keys() {
  static const DomainConfigKeys builtIn = builtInDomainConfigKeys();
  const DomainConfigKeys& configured = state().context.keys;
  return configured.empty() ? builtIn : configured;
}

Future<void> finished() {
  Completer<void> done(executor());
  done.complete();
  return done.future();
}

std::vector<std::string> basesToAsk() {
  if (state().context.bases) return state().context.bases();
  std::vector<std::string> bases{ApiEndpoint::current()};
  for (std::string& base : ApiEndpoint::candidates()) {
    if (std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(std::move(base));
  }
  return bases;
}

Future<std::optional<std::string>> fetchText(std::string url) {
  const DomainConfigFetch& fetch = state().context.fetch;
  return fetch ? fetch(std::move(url)) : fetchDomainConfigText(std::move(url));
}

Task<std::optional<std::string>> getTask(std::string url) {
  constexpr time::Duration kTimeout = DomainConfig::kFetchTimeout;
  http::HttpClient client(http::BaseOptions{.responseType = http::ResponseType::plain,
                                            .connectTimeout = kTimeout,
                                            .sendTimeout = kTimeout,
                                            .receiveTimeout = kTimeout,
                                            .totalTimeout = kTimeout,
                                            .followRedirects = false,
                                            .validateStatus = [](int status) { return status == 200; },
                                            // A UTF-16 unit takes at most three UTF-8 bytes:
                                            // a longer answer is past the length limit anyway.
                                            .maxResponseBytes = 3 * DomainConfig::kMaxReplyLength});
  std::optional<std::string> text;
  try {
    ApiEndpoint::configureMirrorHttpClient(client);
    http::Response response = co_await client.get(url);
    const std::size_t length = text::utf16Length(response.body);
    if (response.statusCode == 200 && length >= 1 && length <= DomainConfig::kMaxReplyLength) {
      text = std::move(response.body);
    }
  } catch (...) {
    // Every failure gives no text.
  }
  try {
    client.close(true);
  } catch (...) {
  }
  co_return text;
}

class LiveDomainConfigBases final : public DomainConfigBases {
 public:
  std::vector<std::string> apiBases() const override { return DomainConfig::apiBases(); }
  std::vector<std::string> demoteBlocked(std::vector<std::string> bases) const override {
    return DomainConfig::demoteBlocked(std::move(bases));
  }
};

}  // namespace

Future<std::optional<std::string>> fetchDomainConfigText(std::string url) { return getTask(std::move(url)).future(); }

void DomainConfig::setContext(DomainConfigContext context) {
  State& s = state();
  const std::uint64_t generation = s.generation + 1;
  s = State{};
  s.context = std::move(context);
  s.generation = generation;
}

const DomainConfigContext& DomainConfig::context() { return state().context; }

std::optional<DomainConfigDocument> DomainConfig::verify(const json::Json& envelope) {
  return verifyEnvelope(envelope, keys());
}

std::shared_ptr<const DomainConfigDocument> DomainConfig::document() { return state().document; }
std::optional<time::MonoTime> DomainConfig::lastVerifiedAt() { return state().lastVerifiedAt; }

// ---- restore ----

Future<void> DomainConfig::restore() {
  State& s = state();
  if (!s.restoring) s.restoring = restoreTask(s.generation).future();
  return *s.restoring;
}

Task<> DomainConfig::restoreTask(std::uint64_t generation) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> cached = prefs->getString(kPreferenceKey);
    State& s = state();
    if (!cached || s.generation != generation) co_return;
    json::Result<json::Json> envelope = json::parse(*cached);
    if (!envelope.ok() || !envelope.value().is_object()) co_return;
    std::optional<DomainConfigDocument> document = verify(envelope.value());
    if (document && (!s.document || s.document->version < document->version)) {
      s.document = std::make_shared<const DomainConfigDocument>(std::move(*document));
    }
  } catch (...) {
    // A cache that cannot be read leaves the state as it was.
  }
}

// ---- refresh ----

Future<void> DomainConfig::refresh() {
  State& s = state();
  if (s.refreshing) return *s.refreshing;
  if (s.lastVerifiedAt && now() - *s.lastVerifiedAt < kRefreshInterval) return finished();
  const std::uint64_t generation = s.generation;
  Future<void> running = refreshTask(generation).future();
  if (running.isReady()) return running;
  s.refreshing = running;
  running.onComplete([generation](const Future<void>&) {
    State& st = state();
    if (st.generation == generation) st.refreshing.reset();
  });
  return running;
}

Task<> DomainConfig::refreshTask(std::uint64_t generation) {
  try {
    co_await restore();
    for (const std::string& base : basesToAsk()) {
      if (state().generation != generation) co_return;
      const std::optional<std::string> text = co_await fetchText(base + std::string(kPath));
      if (!text || state().generation != generation) continue;
      std::optional<json::Json> envelope = envelopeFromReply(*text);
      if (!envelope) continue;
      std::optional<DomainConfigDocument> document = verify(*envelope);
      if (!document) continue;
      state().lastVerifiedAt = now();
      co_await adoptVerified(std::move(*envelope), std::move(*document));
      co_return;
    }
  } catch (...) {
    // Errors end the refresh quietly; the next one tries again.
  }
}

Task<bool> DomainConfig::adoptVerified(json::Json envelope, DomainConfigDocument document) {
  State& s = state();
  if (s.document && s.document->version >= document.version) co_return false;
  s.document = std::make_shared<const DomainConfigDocument>(std::move(document));
  const std::uint64_t generation = s.generation;
  try {
    json::Result<std::string> text = json::writeCompact(envelope, json::Utf8Policy::RefuseInvalid);
    if (text.ok()) {
      std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
      if (state().generation == generation) co_await prefs->setString(std::string(kPreferenceKey), text.value());
    }
  } catch (...) {
    // The document is held either way; the cache catches up on the next adoption.
  }
  co_return true;
}

// ---- queries ----

std::vector<std::string> DomainConfig::apiBases() { return domain_queries::apiBases(state().document.get()); }
std::vector<std::string> DomainConfig::siteMirrors() { return domain_queries::siteMirrors(state().document.get()); }
std::vector<std::string> DomainConfig::doorHosts() { return domain_queries::doorHosts(state().document.get()); }
bool DomainConfig::isBlockedHost(std::string_view host) {
  return domain_queries::isBlockedHost(state().document.get(), host);
}
std::vector<std::string> DomainConfig::demoteBlocked(std::vector<std::string> urls) {
  return domain_queries::demoteBlocked(state().document.get(), std::move(urls));
}
bool DomainConfig::isOwnSiteHost(std::string_view host) {
  return domain_queries::isOwnSiteHost(state().document.get(), host);
}
std::vector<std::string> DomainConfig::ownSiteOrigins() {
  return domain_queries::ownSiteOrigins(state().document.get());
}
bool DomainConfig::isControlPlaneDomain(std::string_view host) {
  return domain_queries::isControlPlaneDomain(state().document.get(), host);
}

std::shared_ptr<const DomainConfigBases> DomainConfig::bases() {
  static const std::shared_ptr<const DomainConfigBases> live = std::make_shared<LiveDomainConfigBases>();
  return live;
}

}  // namespace korvel::app
