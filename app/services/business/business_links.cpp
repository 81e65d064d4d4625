/*
 * Recognises company invitation links and keeps the newest token both in the preferences and in a
 * notifier. consider(), pending() and clear() hand _serialize a step that first waits for _chain,
 * so preference reads and writes run one after another in call order. Accepted calls of consider()
 * and clear() raise _generation at once, before their step gets its turn; the step compares the
 * number it was given with the current one to learn whether a newer call has overtaken it.
 */
#include "app/services/business/business_links.h"

#include <memory>

#include "app/services/preferences/preferences.h"
#include "app/services/site/site_endpoint.h"
#include "app/utils/failure_of.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kPersistFailed = "Could not persist company invitation";
constexpr const char* kClearFailed = "Could not clear company invitation";

bool tokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The path's non-empty segments, percent-decoded, joined by "/".
std::string joinedSegments(std::string_view path) {
  std::string out;
  for (const std::string_view part : text::split(path, '/')) {
    if (part.empty()) continue;
    if (!out.empty()) out += "/";
    out += text::percentDecode(part);
  }
  return out;
}

// The last "token" field of the query; none without one.
std::optional<std::string> tokenField(const std::optional<std::string>& query) {
  std::optional<std::string> token;
  if (!query) return token;
  for (auto& [name, value] : text::queryFields(*query)) {
    // A later field replaces an earlier one, so a malformed last token refuses the link even when
    // an earlier one was well formed.
    if (name == "token") token = std::move(value);
  }
  return token;
}

Task<> waitTurn(Future<void> turn) {
  // The first step has no predecessor and gets an invalid future. The outcome is dropped, since a
  // predecessor's failure belongs to its own caller.
  if (turn.valid()) (void)co_await failureOf(std::move(turn));
}

}  // namespace

// The queued steps; each waits for the steps before it.
struct BusinessLinksSteps {
  static Task<bool> store(BusinessLinks* self, Future<void> turn, std::string token, int generation) {
    co_await waitTurn(std::move(turn));
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const Future<bool> written = prefs->setString(std::string(BusinessLinks::kPendingKey), token);
    if (!co_await written) throw toolkit::async::StateError(kPersistFailed);
    // A newer consider or clear has its own step behind this one; announcing the older token here
    // would show an invitation already replaced or handled.
    if (self->_generation == generation) self->pendingToken.setValue(std::move(token));
    co_return true;
  }

  static Task<std::optional<std::string>> read(Future<void> turn) {
    co_await waitTurn(std::move(turn));
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    std::optional<std::string> stored = prefs->getString(BusinessLinks::kPendingKey);
    if (stored && !BusinessLinks::isToken(*stored)) co_return std::nullopt;
    co_return stored;
  }

  static Task<bool> clear(BusinessLinks* self, Future<void> turn, std::string token, int generation) {
    co_await waitTurn(std::move(turn));
    if (self->_generation != generation) co_return false;
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> stored = prefs->getString(BusinessLinks::kPendingKey);
    // Asked again, since a call could raise the generation while the preferences were awaited. A
    // different stored token belongs to another invitation and must stay.
    if (self->_generation != generation || (stored && *stored != token)) co_return false;
    const std::optional<std::string>& announced = self->pendingToken.value();
    if (announced && *announced != token) co_return false;
    if (!stored) {
      self->_lastToken.reset();
      self->pendingToken.setValue(std::nullopt);
      co_return true;
    }
    const Future<bool> removed = prefs->remove(std::string(BusinessLinks::kPendingKey));
    if (!co_await removed) throw toolkit::async::StateError(kClearFailed);
    // A link that arrived during the removal has set _lastToken and queued its own write behind
    // this step; going on would wipe the newer token's mark.
    if (self->_generation != generation) co_return false;
    self->_lastToken.reset();
    if (self->pendingToken.value() == std::optional<std::string>(token)) self->pendingToken.setValue(std::nullopt);
    co_return true;
  }
};

BusinessLinks& BusinessLinks::instance() {
  static auto* links = new BusinessLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

bool BusinessLinks::isToken(std::string_view text) {
  if (text.size() != kTokenLength) return false;
  for (const char c : text) {
    if (!tokenCharacter(c)) return false;
  }
  return true;
}

std::optional<std::string> BusinessLinks::tokenFromUri(const std::optional<std::string_view>& link) {
  if (!link || link->size() > kMaxLinkBytes) return std::nullopt;
  const std::string_view trimmed = text::trim(*link);
  if (text::urlScheme(trimmed).empty()) return std::nullopt;
  const std::optional<text::Url> url = text::Url::parse(trimmed);
  if (!url) return std::nullopt;
  const bool app = url->schemeLower() == "korvelvpn" && url->hostLower() == "business";
  const bool web = url->schemeLower() == "https" && url->hasAuthority() && !url->userInfo() &&
                   SiteEndpoint::isOwnedWebsiteHost(url->hostLower());
  if (!app && !web) return std::nullopt;
  const std::string path = joinedSegments(url->path());
  if (app ? path != "join" : (path != "business/join" && path != "ru/business/join")) return std::nullopt;
  const std::optional<std::string> token = tokenField(url->query());
  if (!token || !isToken(*token)) return std::nullopt;
  return token;
}

template <class T>
Future<T> BusinessLinks::_serialize(Future<T> step) {
  // _chain completes when the step ends, failed or not, while the caller gets the step's own
  // future with its error. The step has to be created with the old _chain before this line
  // replaces it; given the new one, it would wait for itself.
  _chain = failureOf(step).future().then([](const std::exception_ptr&) {});
  return step;
}

Future<bool> BusinessLinks::consider(std::string link) {
  std::optional<std::string> token = tokenFromUri(link);
  if (!token) return toolkit::async::makeReadyFuture(false);
  const int generation = ++_generation;
  _lastToken = token;
  return _serialize(BusinessLinksSteps::store(this, _chain, std::move(*token), generation).future());
}

Future<std::optional<std::string>> BusinessLinks::pending() {
  return _serialize(BusinessLinksSteps::read(_chain).future());
}

Future<bool> BusinessLinks::clear(int seenGeneration, std::string token) {
  // Example: consider makes the generation 1, the screen reads 1, a second link makes it 2;
  // clear(1, token) then answers false without touching the store.
  if (seenGeneration != _generation) return toolkit::async::makeReadyFuture(false);
  // _lastToken is empty for a token from an earlier run; the stored value then decides inside the
  // step.
  if (_lastToken && *_lastToken != token) return toolkit::async::makeReadyFuture(false);
  const int generation = ++_generation;
  return _serialize(BusinessLinksSteps::clear(this, _chain, std::move(token), generation).future());
}

void BusinessLinks::reset() {
  _chain = {};
  _generation = 0;
  _lastToken.reset();
  pendingToken.setValue(std::nullopt);
}

}  // namespace korvel::app
