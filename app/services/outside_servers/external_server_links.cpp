/*
 * Recognises connect links, checks the payload in their fragment and keeps the latest accepted one
 * for the page that shows it. A text passes payloadFromText, which bounds, trims and parses it,
 * and then readPayload, the check that a payload read back from the store has to pass too.
 * consider() tries the store before it sets pendingPayload, and pending() prefers the notifier's
 * value to the store. The storage coroutines hold the store as a shared_ptr of their own, so a
 * reset() during a wait does not free it under them. Store exceptions end in those helpers as
 * debug log lines.
 */
#include "app/services/outside_servers/external_server_links.h"

#include <algorithm>
#include <array>
#include <exception>

#include "app/services/site/site_host_settings.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/ascii_class.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "lib/text/utf16.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "links";
constexpr std::size_t kTokenChars = 43;
constexpr std::size_t kSha256Digits = 64;
// The number of entries is also the object size readPayload demands. Equal size plus the presence
// of each name means exactly these members, so a name added here becomes required in every link.
constexpr std::array<std::string_view, 6> kMembers = {"version", "provider", "host", "port", "token", "sha256"};

// "=" is not among them, so a padded payload is refused before it is decoded.
bool isBase64UrlChar(char c) { return text::isAsciiAlphanumeric(c) || c == '-' || c == '_'; }

// True for an empty text as well, so callers test the length themselves.
bool isBase64UrlText(std::string_view text) { return std::all_of(text.begin(), text.end(), isBase64UrlChar); }

// Four dot-separated groups of one to three ASCII digits (999.999.999.999 included).
bool isDottedQuad(std::string_view host) {
  int groups = 0;
  std::size_t digits = 0;
  for (char c : host) {
    if (text::isAsciiDigit(c)) {
      if (++digits > 3) return false;
    } else if (c == '.') {
      if (digits == 0) return false;
      ++groups;
      digits = 0;
    } else {
      return false;
    }
  }
  return groups == 3 && digits > 0;
}

// A JSON number whose value is `wanted` (written "1" or "1.0" alike); never a truth value.
bool isNumber(const json::Json& value, int wanted) {
  if (value.is_number_integer()) return value == wanted;
  if (value.is_number_float()) return value.get<double>() == static_cast<double>(wanted);
  return false;
}

// The pointer leads into the value's own string, so it is good only while the parsed object lives;
// null for any other JSON type.
const std::string* textOf(const json::Json& value) {
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

// Whole names are compared, not endings, so a longer domain that merely ends in the site's name
// does not match.
bool isOwnSiteHost(const std::string& hostLower) {
  const std::string own = text::asciiLower(SiteHostSettings{}.primaryDomain);
  return hostLower == own || hostLower == "www." + own;
}

// The two forms of a connect link, without user information, port or query.
bool isConnectLink(const text::Url& url) {
  // Presence counts here, not content: an empty query, as in "/connect?#...", refuses the link
  // too.
  if (!url.hasAuthority() || url.userInfo() || url.portText() || url.query()) return false;
  const std::string& scheme = url.schemeLower();
  if (scheme == "https") return isOwnSiteHost(url.hostLower()) && url.path() == "/connect";
  if (scheme == "korvelvpn" || scheme == "korvelconnect") return url.hostLower() == "connect" && url.path().empty();
  return false;
}

Task<> writePending(std::shared_ptr<plugins::SecureStorage> storage, std::string payload) {
  if (!storage) co_return;
  try {
    Future<void> writing = storage->write(ExternalServerLinks::kStorageKey, std::move(payload));
    co_await writing;
  } catch (...) {
    // The page can still open in this run; only a restart would not find the link.
    log::debug(kLogTag, "outside-server link not stored: " + toolkit::async::describe(std::current_exception()));
  }
}

Task<bool> considerTask(ExternalServerLinks* links, std::shared_ptr<plugins::SecureStorage> storage,
                        std::string payload) {
  // The payload is copied into the write because the notifier takes the original afterwards. Since
  // the write comes first, a listener that reads the store when it is told finds the payload
  // there. writePending swallows its failures, so the answer is true either way.
  co_await writePending(std::move(storage), payload);
  links->pendingPayload.setValue(std::move(payload));
  co_return true;
}

Task<std::optional<std::string>> readPending(std::shared_ptr<plugins::SecureStorage> storage) {
  if (!storage) co_return std::nullopt;
  std::optional<std::string> stored;
  try {
    Future<std::optional<std::string>> reading = storage->read(ExternalServerLinks::kStorageKey);
    stored = co_await reading;
  } catch (...) {
    log::debug(kLogTag, "outside-server link not read: " + toolkit::async::describe(std::current_exception()));
    co_return std::nullopt;
  }
  // What the store holds is checked as a link's payload is: it opens a page.
  if (!stored || !ExternalServerLinks::readPayload(*stored)) co_return std::nullopt;
  co_return stored;
}

Task<> deletePending(std::shared_ptr<plugins::SecureStorage> storage) {
  if (!storage) co_return;
  try {
    Future<void> deleting = storage->deleteKey(ExternalServerLinks::kStorageKey);
    co_await deleting;
  } catch (...) {
    log::debug(kLogTag, "outside-server link not deleted: " + toolkit::async::describe(std::current_exception()));
  }
}

}  // namespace

ExternalServerLinks& ExternalServerLinks::instance() {
  static auto* links = new ExternalServerLinks;  // never freed: listeners may outlive static destruction
  return *links;
}

// Only memory is emptied; a payload already in the store stays there and is found again once a
// store is configured.
void ExternalServerLinks::reset() {
  pendingPayload.setValue(std::nullopt);
  _storage.reset();
}

std::optional<std::string> ExternalServerLinks::payloadFromText(std::optional<std::string_view> text) {
  if (!text || !text::isValidUtf8(*text) || text::utf16Length(*text) > kMaxLinkUnits) return std::nullopt;
  const std::optional<text::Url> url = text::Url::parse(text::trimUnicodeSpace(*text));
  if (!url || !isConnectLink(*url)) return std::nullopt;
  const std::optional<std::string>& fragment = url->fragment();
  // Presence is all that is tested here, since readPayload itself refuses an empty fragment.
  if (!fragment || !readPayload(*fragment)) return std::nullopt;
  return *fragment;
}

std::optional<ExternalServerPayload> ExternalServerLinks::readPayload(std::string_view payload) {
  // Length and alphabet come first, so at most 1024 characters, or 768 bytes, are ever decoded and
  // parsed.
  if (payload.empty() || payload.size() > kMaxPayloadChars || !isBase64UrlText(payload)) return std::nullopt;
  const std::optional<crypto::Bytes> bytes =
      crypto::base64Decode(payload, crypto::Base64Alphabet::Url, crypto::MissingPadding::Accept);
  if (!bytes) return std::nullopt;
  const std::string_view decoded(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The strict reader refuses invalid UTF-8 and a member given twice.
  const std::optional<json::Json> object = json::readBounded(decoded, kMaxPayloadChars);
  if (!object || !object->is_object() || object->size() != kMembers.size()) return std::nullopt;
  for (std::string_view member : kMembers) {
    if (!object->contains(member)) return std::nullopt;
  }
  // The lookups below rely on the loop above having found each member.
  const json::Json& o = *object;
  const std::string* provider = textOf(o["provider"]);
  const std::string* host = textOf(o["host"]);
  const std::string* token = textOf(o["token"]);
  const std::string* sha256 = textOf(o["sha256"]);
  if (!isNumber(o["version"], kVersion) || !isNumber(o["port"], kPort)) return std::nullopt;
  if (!provider || *provider != kProvider || !host || !isDottedQuad(*host)) return std::nullopt;
  if (!token || token->size() != kTokenChars || !isBase64UrlText(*token)) return std::nullopt;
  if (!sha256 || !crypto::isLowerHex(*sha256, kSha256Digits)) return std::nullopt;
  // Version, provider and port are left out because an accepted payload has just one value for
  // each. The strings are copied, as the pointers lead into an object that ends with this
  // function.
  return ExternalServerPayload{.host = *host, .token = *token, .sha256 = *sha256};
}

std::optional<std::string> ExternalServerLinks::host(std::string_view payload) {
  std::optional<ExternalServerPayload> read = readPayload(payload);
  if (!read) return std::nullopt;
  return std::move(read->host);
}

// The text is checked before the future is returned, so a refused one is answered at once and
// leaves both the notifier and the store as they were.
Future<bool> ExternalServerLinks::consider(std::string text) {
  std::optional<std::string> payload = payloadFromText(text);
  if (!payload) return toolkit::async::makeReadyFuture(false);
  return considerTask(this, _storage, std::move(*payload)).future();
}

// A payload found in the store is returned but not announced: pendingPayload stays empty and the
// next call reads the store again.
Future<std::optional<std::string>> ExternalServerLinks::pending() {
  if (pendingPayload.value()) return toolkit::async::makeReadyFuture(pendingPayload.value());
  return readPending(_storage).future();
}

Future<void> ExternalServerLinks::clear() {
  // Emptied before the delete begins, so pending() stops answering from memory without waiting for
  // the store.
  pendingPayload.setValue(std::nullopt);
  return deletePending(_storage).future();
}

}  // namespace korvel::app
