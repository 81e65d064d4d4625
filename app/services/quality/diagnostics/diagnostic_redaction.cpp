#include "app/services/quality/diagnostics/diagnostic_redaction.h"

#include <string>

#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

// Compiled once, never freed: shared by every caller for the life of the process.
struct Patterns {
  std::regex email{R"([A-Za-z0-9_.+\-]+@[A-Za-z0-9_\-]+\.[A-Za-z0-9_.\-]+)"};
  std::regex bearer{R"(\b(bearer)\s+\S+)", std::regex::ECMAScript | std::regex::icase};
  // The word may close a quoted name ("password": ...) or end a snake_case name
  // (access_token=...); the name is kept as written.
  std::regex assignment{R"(\b((?:[A-Za-z0-9]+_)*(?:token|key|password|secret))["']?\s*[=:]\s*\S+)",
                        std::regex::ECMAScript | std::regex::icase};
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

// Replaces every match of `pattern` by what `replace` makes of it.
template <class Replace>
std::string replaceEach(const std::string& text, const std::regex& pattern, Replace&& replace) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    const std::size_t at = static_cast<std::size_t>(match.position(0));
    out.append(text, copied, at - copied);
    out += replace(match);
    copied = at + static_cast<std::size_t>(match.length(0));
  }
  out.append(text, copied, std::string::npos);
  return out;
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

// E-mail addresses, bearer credentials, secret assignments and key-like runs, in this order.
std::string redactSecrets(std::string text) {
  const Patterns& p = patterns();
  // The address pattern retries from every letter of a long word: it runs only where an
  // address can be.
  if (text.find('@') != std::string::npos) text = std::regex_replace(text, p.email, "<email>");
  text = std::regex_replace(text, p.bearer, "$1 <redacted>");
  text = std::regex_replace(text, p.assignment, "$1=<redacted>");
  return replaceEach(text, p.longRun, [](const std::smatch& m) {
    return isKeyLikeText(m.str(0)) ? std::string("<redacted>") : m.str(0);
  });
}

// Network addresses and the user names of home folders.
std::string redactPlaces(std::string text) {
  const Patterns& p = patterns();
  text = std::regex_replace(text, p.ipv6, "$1<ip>");
  text = std::regex_replace(text, p.ipv4, "<ip>");
  return std::regex_replace(text, p.homePath, "$1<user>");
}

}  // namespace

namespace {

// The regex engine walks a match recursively, so a text is redacted in chunks of at most
// this many bytes, cut after a line end where there is one, else after a blank, else after
// the last character that cannot be part of a key: a secret never spans a line end, and no
// key is cut in two. Key-like runs longer than a chunk are redacted before the text is cut.
constexpr std::size_t kChunkBytes = 512;
// What the cleaner reads beyond its limit, so that a value cut at the limit is redacted as
// the whole value would be.
constexpr std::size_t kCleanerSlack = 1024;

bool isKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '_' || c == '-';
}

// Every key-like run longer than a chunk becomes "<redacted>"; shorter runs are left to the
// patterns.
std::string withoutOverlongKeys(std::string_view text) {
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
    if (run.size() > kChunkBytes && isKeyLikeText(run)) {
      out += "<redacted>";
    } else {
      out += run;
    }
    at = end;
  }
  return out;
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
std::string inChunks(std::string_view input, Redact&& redact) {
  const std::string whole = withoutOverlongKeys(input);
  std::string_view text = whole;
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

}  // namespace

std::string scrubDiagnosticText(std::string_view input) {
  try {
    return inChunks(input, [](std::string chunk) { return redactPlaces(redactSecrets(std::move(chunk))); });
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
    text = inChunks(read, [](std::string chunk) {
      std::string secretsOut = redactSecrets(std::move(chunk));
      if (secretsOut.find("://") != std::string::npos) secretsOut = std::regex_replace(secretsOut, patterns().url, "<url>");
      return redactPlaces(std::move(secretsOut));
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
