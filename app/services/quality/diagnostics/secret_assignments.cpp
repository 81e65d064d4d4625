#include "app/services/quality/diagnostics/secret_assignments.h"

#include <array>
#include <cstddef>
#include <optional>

#include "lib/text/ascii_case.h"
#include "lib/text/ascii_class.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr std::string_view kRedacted = "<redacted>";
// The last parts of a name whose value is a secret wherever it stands.
constexpr std::array<std::string_view, 7> kSecretWords = {"token", "key", "password", "passwd", "pwd", "secret", "apikey"};
// Secret only as a link's query field: elsewhere "code" is an exit or error code.
constexpr std::string_view kQueryOnlySecretWord = "code";

enum class NameKind { none, secret, authorization, cookie };

bool isNameCharacter(char c) { return text::isAsciiAlphanumeric(c) || c == '_' || c == '-'; }
bool isBlank(char c) { return text::isAsciiSpace(c); }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isHexDigit(char c) { return text::isAsciiDigit(c) || (text::asciiLower(c) >= 'a' && text::asciiLower(c) <= 'f'); }

// Whether a "%XX" escape stands at `at`, and whether it is the escape of `byte` ("3D", "3A").
bool isEscapeAt(std::string_view t, std::size_t at) {
  return at + 2 < t.size() && t[at] == '%' && isHexDigit(t[at + 1]) && isHexDigit(t[at + 2]);
}
bool isEscapeOf(std::string_view t, std::size_t at, std::string_view hex) {
  return isEscapeAt(t, at) && text::equalsIgnoringAsciiCase(t.substr(at + 1, 2), hex);
}

// Whether `name` ends with `word` as a part of its own: the whole name, the part after a "_"
// or "-", or a camelCase hump ("privateKey", "APIKey"; not "monkey", not "MONKEY").
bool endsWithPart(std::string_view name, std::string_view word) {
  if (name.size() < word.size()) return false;
  const std::size_t at = name.size() - word.size();
  if (!text::equalsIgnoringAsciiCase(name.substr(at), word)) return false;
  if (at == 0) return true;
  const char before = name[at - 1];
  if (before == '_' || before == '-') return true;
  if (!isUpper(name[at])) return false;
  if (isLower(before) || text::isAsciiDigit(before)) return true;
  return isUpper(before) && word.size() > 1 && isLower(name[at + 1]);
}

NameKind kindOf(std::string_view name, bool inQuery) {
  for (std::string_view word : kSecretWords) {
    if (endsWithPart(name, word)) return NameKind::secret;
  }
  if (endsWithPart(name, "authorization")) return NameKind::authorization;
  if (endsWithPart(name, "cookie")) return NameKind::cookie;
  if (inQuery && endsWithPart(name, kQueryOnlySecretWord)) return NameKind::secret;
  return NameKind::none;
}

// Whether the name at `start` is a query field's: right after "?" or "&", or their escapes.
bool startsQueryField(std::string_view t, std::size_t start) {
  if (start > 0 && (t[start - 1] == '?' || t[start - 1] == '&')) return true;
  return start >= 3 && (isEscapeOf(t, start - 3, "3F") || isEscapeOf(t, start - 3, "26"));
}

// The length of the quote that opens at `at`: 1 for " or ', 2 for \" or \' (a quote inside a
// JSON string), else 0.
std::size_t quoteLengthAt(std::string_view t, std::size_t at) {
  if (at < t.size() && (t[at] == '"' || t[at] == '\'')) return 1;
  if (at + 1 < t.size() && t[at] == '\\' && (t[at + 1] == '"' || t[at + 1] == '\'')) return 2;
  return 0;
}

// Finds where quoted parts close. Each quote form remembers up to where a search found no
// closing quote: a later search of the same form that starts before there fails at once,
// so that all searches together read the text about once.
class QuoteCloser {
 public:
  explicit QuoteCloser(std::string_view t) : _t(t) {}

  // The end of the quoted part that opens at `at` (just past its closing quote), or none when
  // it does not close on its line.
  std::optional<std::size_t> closingEnd(std::size_t at) {
    const std::size_t length = quoteLengthAt(_t, at);
    const char quote = _t[at + length - 1];
    const std::size_t form = (length == 2 ? 2 : 0) + (quote == '\'' ? 1 : 0);
    if (at < _openUntil[form]) return std::nullopt;
    std::size_t p = at + length;
    while (p < _t.size() && !isLineEnd(_t[p])) {
      if (length == 1) {
        if (_t[p] == '\\' && p + 1 < _t.size() && !isLineEnd(_t[p + 1])) {
          p += 2;  // an escaped character, the quote too
          continue;
        }
        if (_t[p] == quote) return p + 1;
      } else if (_t[p] == '\\' && p + 1 < _t.size() && _t[p + 1] == quote) {
        return p + 2;
      }
      ++p;
    }
    _openUntil[form] = p;
    return std::nullopt;
  }

 private:
  std::string_view _t;
  std::array<std::size_t, 4> _openUntil{};
};

std::size_t skipBlanks(std::string_view t, std::size_t p) {
  while (p < t.size() && isBlank(t[p])) ++p;
  return p;
}

// The end of a value that starts at `p`: a run of non-blank characters in which a closed
// quoted part counts whole; in a query it ends at "&", "%26", "#" or a later quote.
std::size_t valueEnd(std::string_view t, std::size_t p, bool inQuery, QuoteCloser& quotes) {
  const std::size_t start = p;
  while (p < t.size() && !isBlank(t[p])) {
    if (inQuery && (t[p] == '&' || t[p] == '#' || isEscapeOf(t, p, "26"))) break;
    if (const std::size_t quote = quoteLengthAt(t, p); quote > 0) {
      if (inQuery && p > start) break;
      p = quotes.closingEnd(p).value_or(p + quote);
      continue;
    }
    ++p;
  }
  return p;
}

// The end of the line that `p` is on.
std::size_t lineEnd(std::string_view t, std::size_t p) {
  while (p < t.size() && !isLineEnd(t[p])) ++p;
  return p;
}

// The length of an authorization scheme word at `p` ("Basic ", "Bearer  "), blanks after it
// included, when a credential follows on the line; else 0.
std::size_t schemeLength(std::string_view t, std::size_t p) {
  constexpr std::size_t kLongestScheme = 20;
  std::size_t q = p;
  while (q < t.size() && q - p <= kLongestScheme && text::isAsciiLetter(t[q])) ++q;
  if (q == p || q - p > kLongestScheme || q >= t.size() || !text::isSpaceOrTab(t[q])) return 0;
  std::size_t r = q;
  while (r < t.size() && text::isSpaceOrTab(t[r])) ++r;
  return r < t.size() && !isBlank(t[r]) ? r - p : 0;
}

struct Value {
  std::size_t start = 0;  // where the redacted part begins
  std::size_t end = 0;
};

// The value assigned to the name that ends at `at`: past a quote that closes a quoted name,
// optional blanks, the separator and optional blanks.
std::optional<Value> valueAfterName(std::string_view t, std::size_t at, NameKind kind, bool inQuery,
                                    QuoteCloser& quotes) {
  std::size_t p = at + quoteLengthAt(t, at);
  p = skipBlanks(t, p);
  bool encoded = false;
  if (p < t.size() && (t[p] == '=' || t[p] == ':')) {
    ++p;
  } else if (isEscapeOf(t, p, "3D") || isEscapeOf(t, p, "3A")) {
    p += 3;
    encoded = true;
  } else {
    return std::nullopt;
  }
  p = skipBlanks(t, p);
  if (p >= t.size()) return std::nullopt;
  Value value{p, p};
  switch (kind) {
    case NameKind::cookie:
      value.end = quoteLengthAt(t, p) > 0 ? quotes.closingEnd(p).value_or(lineEnd(t, p)) : lineEnd(t, p);
      break;
    case NameKind::authorization:
      value.start = p + schemeLength(t, p);
      value.end = valueEnd(t, value.start, inQuery || encoded, quotes);
      break;
    default:
      value.end = valueEnd(t, p, inQuery || encoded, quotes);
      break;
  }
  if (value.end == value.start) return std::nullopt;
  return value;
}

}  // namespace

std::string redactSecretAssignments(std::string_view t) {
  QuoteCloser quotes(t);
  std::string out;
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at < t.size()) {
    if (isEscapeAt(t, at)) {
      at += 3;  // "%3Fcode": the escape is no part of the name after it
      continue;
    }
    if (!isNameCharacter(t[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < t.size() && isNameCharacter(t[at])) ++at;
    const std::string_view name = t.substr(start, at - start);
    const bool inQuery = startsQueryField(t, start);
    const NameKind kind = kindOf(name, inQuery);
    if (kind == NameKind::none) continue;
    const std::optional<Value> value = valueAfterName(t, at, kind, inQuery, quotes);
    if (!value) continue;
    out.append(t, copied, at - copied);
    if (kind == NameKind::secret) {
      out += '=';
    } else {
      out.append(t, at, value->start - at);  // the separator and the scheme as written
    }
    out += kRedacted;
    copied = at = value->end;
  }
  out.append(t, copied, std::string_view::npos);
  return out;
}

}  // namespace korvel::app
