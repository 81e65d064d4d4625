#include "app/services/quality/diagnostics/diagnostic_redaction.h"

#include <algorithm>
#include <string>

#include "app/services/quality/diagnostics/secret_assignments.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/ascii_class.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

// Compiled once, never freed: shared by every caller for the life of the process.
struct Patterns {
  // Group 1 is what stands before the address: the pattern starts only where the local part
  // does, not again from each of its letters.
  std::regex email{R"((^|[^A-Za-z0-9_.+\-])[A-Za-z0-9_.+\-]+@[A-Za-z0-9_\-]+\.[A-Za-z0-9_.\-]+)"};
  std::regex bearer{R"(\b(bearer)\s+\S+)", std::regex::ECMAScript | std::regex::icase};
  std::regex longRun{R"([A-Za-z0-9+/=_\-]{24,})"};
  // IPv6: eight groups, or fewer around one "::", with an optional zone; group 1 is what
  // stands before it (not part of a word, a number or another address: "std::string" stays).
  std::regex ipv6{
      R"((^|[^0-9A-Za-z_:.])((?:[0-9A-Fa-f]{1,4}:){7}[0-9A-Fa-f]{1,4}|(?:[0-9A-Fa-f]{1,4}:){1,7}:(?:[0-9A-Fa-f]{1,4}(?::[0-9A-Fa-f]{1,4}){0,6})?|::[0-9A-Fa-f]{1,4}(?::[0-9A-Fa-f]{1,4}){0,6})(?:%[0-9A-Za-z]+)?(?![0-9A-Za-z_:]))"};
  std::regex ipv4{R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)"};
  // A home folder with its user name: /home/<user>, /Users/<user>, C:\Users\<user>.
  std::regex homePath{R"(((?:^|[^A-Za-z0-9_])(?:/home|/Users|[A-Za-z]:\\Users|[A-Za-z]:/Users)[\\/])[^\\/\s"':;]+)",
                      std::regex::ECMAScript | std::regex::icase};
  std::regex url{R"(https?://[^\s<>]+)"};
};

const Patterns& patterns() {
  static const auto* const compiled = new Patterns;
  return *compiled;
}

}  // namespace

const std::regex& diagnosticLongRunPattern() { return patterns().longRun; }

bool isKeyLikeText(std::string_view text) {
  bool digit = false;
  bool letter = false;
  for (char c : text) {
    digit = digit || (c >= '0' && c <= '9');
    letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  return digit && letter;
}

namespace {

// The regex engine walks a match recursively, so a text is redacted in chunks of at most
// this many bytes, cut after a line end where there is one, else after a blank, else after
// the last character that cannot be part of a key: a secret never spans a line end, and no
// key is cut in two. Key-like runs longer than a chunk are redacted before the text is cut.
constexpr std::size_t kChunkBytes = 512;
// The shortest run of key characters that is redacted when it is key-like.
constexpr std::size_t kKeyRunBytes = 24;
// What the cleaner reads beyond its limit, so that a value cut at the limit is redacted as
// the whole value would be.
constexpr std::size_t kCleanerSlack = 1024;

bool isKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '_' || c == '-';
}

// Every key-like run of at least `shortest` key characters becomes "<redacted>": the runs
// the long-run pattern matches, found in one pass.
std::string withoutKeyLikeRuns(std::string_view text, std::size_t shortest) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (!isKeyCharacter(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && isKeyCharacter(text[end])) ++end;
    const std::string_view run = text.substr(at, end - at);
    if (run.size() >= shortest && isKeyLikeText(run)) {
      out += "<redacted>";
    } else {
      out += run;
    }
    at = end;
  }
  return out;
}

bool containsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  return text::asciiLower(text).find(lowerWord) != std::string::npos;
}

// Whether a digit, a dot and a digit follow each other somewhere: no IPv4 address without.
bool hasDottedDigits(std::string_view text) {
  for (std::size_t at = 1; at + 1 < text.size(); ++at) {
    if (text[at] == '.' && text::isAsciiDigit(text[at - 1]) && text::isAsciiDigit(text[at + 1])) return true;
  }
  return false;
}

// Whether an IPv6 address can be in the text: one has a "::" or seven colons.
bool mayHoldIpv6(std::string_view text) {
  return text.find("::") != std::string_view::npos || std::count(text.begin(), text.end(), ':') >= 7;
}

// Each pattern runs only over a chunk that holds what every match of it holds: the engine is
// slow, and most chunks hold no secret.

// E-mail addresses and bearer credentials, in this order.
std::string redactAddressesAndBearers(std::string text) {
  const Patterns& p = patterns();
  if (text.find('@') != std::string::npos) text = std::regex_replace(text, p.email, "$1<email>");
  if (containsIgnoringCase(text, "bearer")) text = std::regex_replace(text, p.bearer, "$1 <redacted>");
  return text;
}

// Network addresses and the user names of home folders.
std::string redactPlaces(std::string text) {
  const Patterns& p = patterns();
  if (mayHoldIpv6(text)) text = std::regex_replace(text, p.ipv6, "$1<ip>");
  if (hasDottedDigits(text)) text = std::regex_replace(text, p.ipv4, "<ip>");
  if (containsIgnoringCase(text, "home") || containsIgnoringCase(text, "users")) {
    text = std::regex_replace(text, p.homePath, "$1<user>");
  }
  return text;
}

// Whether a blank may end a chunk: not when the word before it introduces a value (the word
// bearer, or a name ending in "=" or ":"), which must stay with it.
bool mayCutAfterBlank(std::string_view chunk, std::size_t blank) {
  std::size_t start = blank;
  while (start > 0 && chunk[start - 1] != ' ' && chunk[start - 1] != '\n') --start;
  const std::string_view word = chunk.substr(start, blank - start);
  if (word.empty()) return true;
  if (word.back() == '=' || word.back() == ':') return false;
  return text::asciiLower(word) != "bearer";
}

std::size_t lastBlankToCutAfter(std::string_view chunk) {
  for (std::size_t at = chunk.rfind(' '); at != std::string_view::npos && at > 0; at = chunk.rfind(' ', at - 1)) {
    if (mayCutAfterBlank(chunk, at)) return at;
  }
  return std::string_view::npos;
}

template <class Redact>
std::string inChunks(std::string_view text, Redact&& redact) {
  std::string out;
  while (!text.empty()) {
    std::string_view chunk = text::utf8PrefixWithin(text, kChunkBytes);
    if (chunk.size() < text.size()) {
      std::size_t cut = chunk.rfind('\n');
      if (cut == std::string_view::npos) cut = lastBlankToCutAfter(chunk);
      if (cut == std::string_view::npos) {
        for (std::size_t i = chunk.size(); i > 0; --i) {
          if (!isKeyCharacter(chunk[i - 1])) {
            cut = i - 1;
            break;
          }
        }
      }
      if (cut != std::string_view::npos) chunk = chunk.substr(0, cut + 1);
      if (chunk.empty()) chunk = text.substr(0, 1);
    }
    out += redact(std::string(chunk));
    text.remove_prefix(chunk.size());
  }
  return out;
}

// E-mail addresses, bearer credentials, secret assignments and key-like runs, in this order;
// then, on the way out, what `placesOut` takes away. Secret assignments are redacted in one
// pass over the whole text, since a quoted value may hold blanks where a chunk could end.
template <class RedactPlaces>
std::string redacted(std::string_view input, RedactPlaces&& placesOut) {
  std::string text = inChunks(withoutKeyLikeRuns(input, kChunkBytes + 1), [](std::string chunk) {
    return redactAddressesAndBearers(std::move(chunk));
  });
  text = redactSecretAssignments(text);
  return inChunks(text, [&placesOut](std::string chunk) { return placesOut(withoutKeyLikeRuns(chunk, kKeyRunBytes)); });
}

}  // namespace

std::string scrubDiagnosticText(std::string_view input) {
  try {
    return redacted(input, [](std::string chunk) { return redactPlaces(std::move(chunk)); });
  } catch (...) {
    // A text the patterns cannot walk says nothing.
    return "<redacted>";
  }
}

std::string diagnosticText(std::string_view value, std::size_t limit) {
  std::string text;
  try {
    const std::string_view read = text::firstCodePoints(value, limit + kCleanerSlack);
    // A URL is masked whole before its host could become an address of its own.
    text = redacted(read, [](std::string chunk) {
      if (chunk.find("://") != std::string::npos) chunk = std::regex_replace(chunk, patterns().url, "<url>");
      return redactPlaces(std::move(chunk));
    });
  } catch (...) {
    text = "<redacted>";
  }
  return std::string(text::firstCodePoints(text, limit));
}

std::string diagnosticValueText(const json::Json& value, std::size_t limit) {
  if (value.is_null()) return "";
  return diagnosticText(json::valueText(value), limit);
}

}  // namespace korvel::app
