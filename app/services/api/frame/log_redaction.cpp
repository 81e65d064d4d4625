#include "app/services/api/frame/log_redaction.h"

#include <regex>

#include "app/utils/connection_text_scrub.h"
#include "lib/log/log.h"
#include "lib/text/excerpt.h"

namespace korvel::app {

namespace {

const std::regex& addressQuery() {
  static const std::regex pattern(R"(([a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#"']*)[?#][^\s"']*)");
  return pattern;
}

bool tokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
         c == '=' || c == '.' || c == '-';
}

// Runs of 24 or more token characters with a letter and a digit among them: keys, tokens and
// codes. Words and translation keys ("server_temporarily_unavailable") have no digits.
std::string withoutLongTokens(const std::string& text) {
  constexpr std::size_t kTokenRun = 24;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!tokenCharacter(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    bool letter = false;
    bool digit = false;
    while (end < text.size() && tokenCharacter(text[end])) {
      const char c = text[end++];
      digit = digit || (c >= '0' && c <= '9');
      letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    if (end - at >= kTokenRun && letter && digit) {
      out += "<redacted>";
    } else {
      out.append(text, at, end - at);
    }
    at = end;
  }
  return out;
}

}  // namespace

std::string redactedForLog(std::string_view text, std::size_t maxBytes) {
  std::string out = scrubConnectionText(text);
  out = std::regex_replace(out, addressQuery(), "$1?<redacted>");
  out = withoutLongTokens(out);
  return korvel::text::excerpt(out, maxBytes);
}

void logCallFailure(std::string_view call, std::string_view message) {
  log::debug("API", std::string(call) + ": " + redactedForLog(message));
}

}  // namespace korvel::app
