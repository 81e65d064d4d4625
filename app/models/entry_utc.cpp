/*
 * Normalises a date-time text step by step, so that the ISO 8601 parser at the end gets a "T"
 * separator and an explicit zone.
 */
#include "app/models/entry_utc.h"

#include <regex>
#include <string>

#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

bool endsInZone(const std::string& text) {
  static const std::regex kZone(R"((Z|[+-]\d\d:?\d\d)$)");
  return std::regex_search(text, kZone);
}

}  // namespace

std::optional<time::MicroTime> parseEntryUtc(const json::Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  const std::string whole = json::valueText(*value);
  std::string text(text::trim(whole));
  if (text.empty()) return std::nullopt;
  if (text.find('T') == std::string::npos) {
    // Replaces the first blank only: "2025-03-01 10:00:00" becomes "2025-03-01T10:00:00" and then
    // gains its "Z" below.
    if (const std::size_t blank = text.find(' '); blank != std::string::npos) text[blank] = 'T';
  }
  // Without this, a text with no zone would be read as local time, not UTC.
  if (!endsInZone(text)) text += 'Z';
  // Zoned by now, so the local reading keeps the text's own zone.
  return time::parseIso8601Local(text);
}

std::optional<time::MicroTime> parseEntryUtc(const json::Json& value) { return parseEntryUtc(&value); }

}  // namespace korvel::app
