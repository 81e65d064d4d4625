/*
 * Splits a journal line into an optional time stamp, a message and trailing key=value fields. The
 * stamp comes off first and the rest is cut at white space. Fields count only if they follow at
 * least one word and run unbroken to the end; otherwise the whole rest stays the message.
 */
#include "app/widgets/settings/draxo_diagnostics/draxo_journal_entry.h"

#include <cstddef>

#include "lib/text/ascii_class.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The length of the leading time stamp ("MM-DD hh:mm:ss" and an optional ".fraction") when
// white space follows it; 0 when the line does not start with one.
std::size_t timeStampLength(std::string_view text) {
  static constexpr std::string_view kShape = "00-00 00:00:00";
  if (text.size() < kShape.size()) return 0;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    // A '0' in the shape accepts any digit and other characters must match exactly. Ranges are not
    // checked, so "99-99 99:99:99" passes.
    if (kShape[i] == '0' ? !text::isAsciiDigit(text[i]) : text[i] != kShape[i]) return 0;
  }
  std::size_t end = kShape.size();
  if (end < text.size() && text[end] == '.') {
    std::size_t digits = end + 1;
    while (digits < text.size() && text::isAsciiDigit(text[digits])) ++digits;
    // A dot with no digit after it rejects the whole stamp.
    if (digits == end + 1) return 0;
    end = digits;
  }
  const std::string_view after = text.substr(end);
  if (after.empty() || text::trimUnicodeSpaceStart(after).size() == after.size()) return 0;
  return end;
}

bool isKeyChar(char c) {
  return text::isAsciiAlphanumeric(c) || c == '_' || c == '.' || c == '-' || c == '/';
}

// A whole token of the form key=value: a key of letters, digits, "_", ".", "-" and "/",
// and any value (possibly empty).
bool isField(std::string_view token) {
  const std::size_t equals = token.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  for (std::size_t i = 0; i < equals; ++i) {
    if (!isKeyChar(token[i])) return false;
  }
  return true;
}

}  // namespace

DraxoJournalEntry DraxoJournalEntry::parse(std::string_view line) {
  DraxoJournalEntry entry;
  const std::string_view trimmed = text::trimUnicodeSpace(line);
  std::string_view rest = trimmed;
  if (const std::size_t stamp = timeStampLength(trimmed); stamp > 0) {
    entry.time = std::string(trimmed.substr(0, stamp));
    rest = text::trimUnicodeSpaceStart(trimmed.substr(stamp));
  }
  const std::vector<std::string_view> tokens = text::splitAtUnicodeSpace(rest);
  std::size_t first = 0;
  while (first < tokens.size() && !isField(tokens[first])) ++first;
  // "tunnel up mtu=1400" passes with first = 2; "mtu=1400 set" has first = 0 and stays a message.
  bool fieldsToTheEnd = first > 0 && first < tokens.size();
  for (std::size_t i = first; fieldsToTheEnd && i < tokens.size(); ++i) fieldsToTheEnd = isField(tokens[i]);
  if (!fieldsToTheEnd) {
    entry.message = std::string(rest);
    return entry;
  }
  for (std::size_t i = 0; i < first; ++i) {
    if (i > 0) entry.message += ' ';
    entry.message += tokens[i];
  }
  // Drops one comma that led into the fields: "ready, a=1" gives "ready".
  if (!entry.message.empty() && entry.message.back() == ',') entry.message.pop_back();
  for (std::size_t i = first; i < tokens.size(); ++i) {
    // Splits at the first "=", so "q=a=b" gives the value "a=b".
    const std::size_t equals = tokens[i].find('=');
    entry.fields.emplace_back(std::string(tokens[i].substr(0, equals)), std::string(tokens[i].substr(equals + 1)));
  }
  return entry;
}

}  // namespace korvel::app
