/*
 * Cuts the text at its first line feed, requires the remainder to be blank and parses the first
 * part as an authorized key.
 */
#include "native/draxo/core/profile/single_key.h"

#include "lib/ssh/authorized_keys.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo {
namespace {

bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

runtime::Result<ssh::PublicKey> parseSingleKey(std::string_view text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  // Without a line feed the line is the whole text, and substr(npos) would throw, hence the
  // separate empty view.
  const std::string_view rest = end == std::string_view::npos ? std::string_view{} : text.substr(end);
  for (const char c : rest) {
    if (!isLineSpace(c)) return PolicyDenied.err();
  }
  auto key = ssh::parseAuthorizedKey(line);
  if (!key || !key->options.empty()) return PolicyDenied.err();
  return std::move(key->key);
}

}  // namespace korvel::core::draxo
