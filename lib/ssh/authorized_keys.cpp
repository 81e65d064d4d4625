#include "lib/ssh/authorized_keys.h"

#include "lib/crypto/base64.h"
#include "lib/ssh/ssh_error.h"
#include "lib/text/trim.h"

namespace korvel::ssh {

namespace {

// The fields of a line are separated by spaces and tabs.
using text::isSpaceOrTab;

bool isKeyType(std::string_view word) {
  return word == kKeyTypeEd25519 || word == kKeyTypeRsa || word == kKeyTypeEcdsaP256;
}

runtime::Error bad(std::string why) { return sshError(SshErrorKind::badKey, "ssh: authorized key: " + why); }

// The next space-separated word, moving `rest` past it.
std::string_view nextWord(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !isSpaceOrTab(rest[end])) ++end;
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  while (!rest.empty() && isSpaceOrTab(rest.front())) rest.remove_prefix(1);
  return word;
}

// The options field, which ends at the first space outside quotes; false for an
// unterminated quote.
bool takeOptions(std::string_view& rest, std::vector<std::string>& options) {
  std::string current;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (quoted) {
      if (c == '\\' && i + 1 < rest.size() && rest[i + 1] == '"') {
        current += "\\\"";
        ++i;
        continue;
      }
      if (c == '"') quoted = false;
      current += c;
      continue;
    }
    if (isSpaceOrTab(c)) break;
    if (c == '"') {
      quoted = true;
      current += c;
    } else if (c == ',') {
      if (current.empty()) return false;
      options.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (quoted || current.empty()) return false;
  options.push_back(std::move(current));
  rest.remove_prefix(i);
  while (!rest.empty() && isSpaceOrTab(rest.front())) rest.remove_prefix(1);
  return true;
}

}  // namespace

runtime::Result<AuthorizedKey> parseAuthorizedKey(std::string_view line) {
  std::string_view rest = text::trim(line);
  if (rest.empty() || rest.front() == '#') return bad("no key on the line");
  AuthorizedKey entry;
  std::string_view probe = rest;
  if (!isKeyType(nextWord(probe))) {
    if (!takeOptions(rest, entry.options)) return bad("malformed options");
  }
  const std::string_view type = nextWord(rest);
  if (!isKeyType(type)) return bad("unsupported key type \"" + std::string(type) + "\"");
  const std::string_view encoded = nextWord(rest);
  const auto blob = crypto::base64Decode(encoded);
  if (!blob) return bad("key data is not base64");
  auto key = PublicKey::parse(*blob);
  if (!key) return key.error();
  if (key->type() != type) return bad("key data is " + key->type() + ", the line says " + std::string(type));
  entry.key = std::move(*key);
  entry.comment = std::string(rest);
  return entry;
}

runtime::Result<std::vector<AuthorizedKey>> parseAuthorizedKeys(std::string_view text) {
  std::vector<AuthorizedKey> keys;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const std::string_view trimmed = text::trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    auto key = parseAuthorizedKey(trimmed);
    if (!key) return key.error().wrap("line " + std::to_string(number));
    keys.push_back(std::move(*key));
  }
  return keys;
}

runtime::Result<PublicKey> parseSingleKey(std::string_view text) {
  auto keys = parseAuthorizedKeys(text);
  if (!keys) return keys.error();
  if (keys->size() != 1) return bad("expected exactly one key, found " + std::to_string(keys->size()));
  return std::move(keys->front().key);
}

}  // namespace korvel::ssh
