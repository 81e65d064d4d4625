#include "app/services/site/site_endpoint.h"

#include <algorithm>
#include <regex>
#include <stdexcept>

#include "app/services/api_base/api_bases.h"
#include "app/services/domain_config/domain_config.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/site_manifest_probe.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {
namespace {

using toolkit::async::Executor;
using toolkit::async::Future;
using toolkit::async::Task;

std::string escapedForRegex(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The host gate, built once per context from the domain settings.
struct OwnHostRules {
  std::vector<std::string> fixedHosts;
  std::vector<std::regex> patterns;

  explicit OwnHostRules(const SiteHostSettings& h) {
    const auto add = [this](const std::string& domain, std::initializer_list<const char*> prefixes) {
      if (domain.empty()) return;
      for (const char* prefix : prefixes) fixedHosts.push_back(text::asciiLower(prefix + domain));
    };
    add(h.primaryDomain, {"", "www."});
    add(h.siteMirrorDomain, {"", "www."});
    add(h.alternateDomain, {"", "www.", "ww."});
    if (!h.alternateDomain.empty()) {
      patterns.emplace_back("[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\." + escapedForRegex(text::asciiLower(h.alternateDomain)));
    }
    if (!h.siteMirrorDomain.empty()) {
      patterns.emplace_back("(www|ww|ru)[0-9]{0,2}\\." + escapedForRegex(text::asciiLower(h.siteMirrorDomain)));
    }
  }
};

struct State {
  SiteEndpointContext context;
  OwnHostRules rules;
  std::vector<std::string> builtIn;
  std::string current;
  std::optional<std::string> serverChoice;
  std::optional<time::MonoTime> serverChoiceFetchedAt;
  std::optional<time::MonoTime> selectedAt;
  // Raised by every new context: work of an earlier world changes nothing.
  std::uint64_t world = 0;
  // Raised by every new context and every account change: a selection that started under
  // another value stops.
  std::uint64_t generation = 0;
  bool serverChoiceDropped = false;
  std::optional<Future<void>> restoring;
  std::optional<Future<std::string>> selecting;
  SiteBaseProvider siteBaseProvider;

  explicit State(SiteEndpointContext c) : context(std::move(c)), rules(context.hosts) {
    const SiteHostSettings& h = context.hosts;
    const auto add = [this](const std::string& domain, const char* prefix) {
      if (!domain.empty()) builtIn.push_back("https://" + text::asciiLower(prefix + domain));
    };
    add(h.primaryDomain, "www.");
    add(h.siteMirrorDomain, "");
    add(h.alternateDomain, "ww.");
    add(h.alternateDomain, "");
    add(h.alternateDomain, "www.");
    current = builtIn.empty() ? std::string() : builtIn.front();
  }
};

State& state() {
  static State* s = new State(SiteEndpointContext{});
  return *s;
}

Executor& executor() {
  if (Executor* e = state().context.executor) return *e;
  if (Executor* e = Executor::current()) return *e;
  throw std::logic_error("SiteEndpoint used without an executor");
}

time::MonoTime now() { return executor().clock().now(); }

SiteTransportPtr probeTransport() {
  const SiteEndpointContext& c = state().context;
  if (c.makeProbeTransport) return c.makeProbeTransport(executor());
  return toolkit::http::createHttpAdapter(executor(), c.curl);
}

// Stores a text; failures are of no consequence to the caller.
Task<> storeText(std::string key, std::string value) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(std::move(key), std::move(value));
  } catch (...) {
  }
}

void adopt(const std::string& origin) {
  state().current = origin;
  storeText(std::string(SiteEndpoint::kSelectedKey), origin).future().ignore();
}

// The origin a stored or answered text names, when trusted.
std::optional<std::string> trustedOrigin(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string origin = trimBase(*text);
  if (!SiteEndpoint::isTrustedSiteOrigin(origin)) return std::nullopt;
  return origin;
}

}  // namespace

void SiteEndpoint::setContext(SiteEndpointContext context) {
  State& s = state();
  const std::uint64_t world = s.world + 1;
  const std::uint64_t generation = s.generation + 1;
  s = State(std::move(context));
  s.world = world;
  s.generation = generation;
}

const SiteEndpointContext& SiteEndpoint::context() { return state().context; }
void SiteEndpoint::setSiteBaseProvider(SiteBaseProvider provider) { state().siteBaseProvider = std::move(provider); }

std::vector<std::string> SiteEndpoint::builtInOrigins() { return state().builtIn; }

std::vector<std::string> SiteEndpoint::candidates() {
  std::vector<std::string> origins;
  appendUnique(origins, state().builtIn);
  std::vector<std::string> mirrors;
  for (const std::string& mirror : DomainConfig::siteMirrors()) mirrors.push_back(trimBase(mirror));
  appendUnique(origins, mirrors);
  return DomainConfig::demoteBlocked(std::move(origins));
}

bool SiteEndpoint::isTrustedSiteOrigin(std::string_view origin) {
  const std::string text = trimBase(origin);
  if (text.empty()) return false;
  const std::vector<std::string> known = candidates();
  if (std::find(known.begin(), known.end(), text) != known.end()) return true;
  const std::optional<text::Url> url = text::Url::parse(text);
  if (!url || !url->hasAuthority() || url->schemeLower() != "https" || url->userInfo()) return false;
  if (url->port() && *url->port() != 443) return false;
  if (!(url->path().empty() || url->path() == "/") || url->query() || url->fragment()) return false;
  return isOwnedWebsiteHost(url->hostLower());
}

bool SiteEndpoint::isOwnedWebsiteHost(std::string_view host) {
  const std::string name = text::trimmedAsciiLower(host);
  if (name.empty()) return false;
  const OwnHostRules& rules = state().rules;
  if (std::find(rules.fixedHosts.begin(), rules.fixedHosts.end(), name) != rules.fixedHosts.end()) return true;
  for (const std::regex& pattern : rules.patterns) {
    if (std::regex_match(name, pattern)) return true;
  }
  if (DomainConfig::isOwnSiteHost(name)) return true;
  for (const std::string& origin : state().builtIn) {
    if (hostOf(origin) == name) return true;
  }
  return false;
}

// ---- restore ----

Future<void> SiteEndpoint::restore() {
  State& s = state();
  if (!s.restoring) s.restoring = restoreTask(s.world).future();
  return *s.restoring;
}

Task<> SiteEndpoint::restoreTask(std::uint64_t world) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    State& s = state();
    if (s.world != world) co_return;
    if (std::optional<std::string> selected = trustedOrigin(prefs->getString(kSelectedKey))) {
      s.current = std::move(*selected);
    }
    if (!s.serverChoiceDropped) {
      if (std::optional<std::string> choice = trustedOrigin(prefs->getString(kServerChoiceKey))) {
        s.serverChoice = std::move(*choice);
      }
    }
  } catch (...) {
    // Unreadable preferences leave the built-in origin in place.
  }
}

// ---- ready and select ----

Future<std::string> SiteEndpoint::ready() { return readyTask().future(); }

Task<std::string> SiteEndpoint::readyTask() {
  co_await restore();
  const State& s = state();
  if (s.selectedAt && now() - *s.selectedAt < kSelectionFreshness) co_return s.current;
  co_return co_await select();
}

Future<std::string> SiteEndpoint::select() {
  State& s = state();
  if (s.selecting) return *s.selecting;
  Future<std::string> running = selectTask(s.generation).future();
  if (running.isReady()) return running;
  s.selecting = running;
  running.onComplete([running](const Future<std::string>&) {
    State& st = state();
    if (st.selecting && *st.selecting == running) st.selecting.reset();
  });
  return running;
}

Task<std::string> SiteEndpoint::selectTask(std::uint64_t generation) {
  const auto changed = [generation] { return state().generation != generation; };
  try {
    co_await restore();
    if (changed()) co_return state().current;
    co_await refreshServerChoice(generation);
    if (changed()) co_return state().current;

    std::vector<std::string> order;
    const std::optional<std::string> choice = trustedOrigin(state().serverChoice);
    if (choice) order.push_back(*choice);
    for (const std::string& origin : candidates()) {
      if (!choice || origin != *choice) order.push_back(origin);
    }
    if (order.size() == 1) {
      adopt(order.front());
    } else if (order.size() >= 2) {
      for (const std::string& origin : order) {
        const bool passes = co_await probeSiteOrigin(origin, probeTransport());
        if (changed()) co_return state().current;
        if (passes) {
          adopt(origin);
          break;
        }
      }
    }
    if (!changed()) state().selectedAt = now();
  } catch (...) {
    // A selection never fails; the current origin stays.
  }
  co_return state().current;
}

Task<> SiteEndpoint::refreshServerChoice(std::uint64_t generation) {
  State& s = state();
  if (!s.siteBaseProvider) co_return;
  if (s.serverChoiceFetchedAt && now() - *s.serverChoiceFetchedAt < kServerChoiceRefresh) co_return;
  std::optional<std::string> answer;
  try {
    answer = co_await toolkit::async::timeout(s.siteBaseProvider(), kServerChoiceLimit, executor());
  } catch (...) {
    co_return;  // asked again at the next selection
  }
  State& after = state();
  if (after.generation != generation) co_return;
  after.serverChoiceFetchedAt = now();
  if (std::optional<std::string> origin = trustedOrigin(answer)) {
    after.serverChoice = *origin;
    storeText(std::string(kServerChoiceKey), std::move(*origin)).future().ignore();
  }
}

std::string SiteEndpoint::url(std::string_view path) { return state().current + std::string(path); }

void SiteEndpoint::accountChanged() {
  State& s = state();
  s.selectedAt.reset();
  s.serverChoiceFetchedAt.reset();
  s.selecting.reset();
  ++s.generation;
  s.serverChoiceDropped = true;
  s.serverChoice.reset();
}

void SiteEndpoint::expireSelection() {
  State& s = state();
  s.selectedAt.reset();
  s.serverChoiceFetchedAt.reset();
}

std::string SiteEndpoint::current() { return state().current; }
std::optional<std::string> SiteEndpoint::serverChoice() { return state().serverChoice; }
std::optional<time::MonoTime> SiteEndpoint::selectedAt() { return state().selectedAt; }
std::optional<time::MonoTime> SiteEndpoint::serverChoiceFetchedAt() { return state().serverChoiceFetchedAt; }

}  // namespace korvel::app
