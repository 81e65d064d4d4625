/*
 * Turns the tunnel core's blocked history text into BlockedSite values. listFromJson parses the
 * text under a size cap and passes each element to fromJson, which answers none for an event to
 * skip and throws for a number of the wrong type. fromJson does not catch that exception, so a
 * direct caller has to; listFromJson catches it and drops the events it had already collected.
 */
#include "app/models/blocked_site.h"

#include <cmath>
#include <limits>

#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

namespace {

const json::Json* member(const json::Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() ? &*found : nullptr;
}

// A present member that must be a number; its integer part, or none when absent. Another
// kind of value makes the whole history unreadable.
std::optional<std::int64_t> integerPart(const json::Json& object, const char* key) {
  const json::Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_number_integer()) {
    // Unsigned values are handled apart because they can exceed the signed range:
    // 9223372036854775808 is clamped to the int64 maximum instead of wrapping to a negative
    // number.
    if (value->is_number_unsigned()) {
      const auto n = value->get<std::uint64_t>();
      return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(n);
    }
    return value->get<std::int64_t>();
  }
  if (value->is_number_float()) {
    // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2.
    const double d = std::trunc(value->get<double>());
    if (!std::isfinite(d)) throw BlockedSiteFormatError(std::string("\"") + key + "\" is not a finite number");
    // Converting a double outside the int64 range is undefined behaviour, so the limits sit
    // slightly inside it (the maximum is about 9.223e18). A value such as 9.21e18 therefore
    // already reads as the maximum.
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  throw BlockedSiteFormatError(std::string("\"") + key + "\" is not a number");
}

// Absent, non-string and empty values all read as none and never throw, unlike integerPart. The
// text is not trimmed, so a single space counts as text.
std::optional<std::string> nonEmptyText(const json::Json& object, const char* key) {
  const json::Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  std::string text = value->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<BlockedSite> BlockedSite::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  // The numbers first: a wrongly typed one spoils the whole list, even on an event that is
  // skipped for another reason.
  const std::optional<std::int64_t> seq = integerPart(value, "seq");
  (void)integerPart(value, "port");
  const std::optional<std::int64_t> count = integerPart(value, "count");

  std::optional<std::string> host = nonEmptyText(value, "host");
  if (!host) return std::nullopt;
  const std::optional<std::string> atText = nonEmptyText(value, "at");
  if (!atText) return std::nullopt;
  const std::optional<time::MicroTime> parsed = time::parseIso8601(*atText);
  if (!parsed) return std::nullopt;
  const std::optional<time::WallTime> at = time::toWallTime(*parsed);
  if (!at) return std::nullopt;

  BlockedSite site;
  site.seq = seq.value_or(0);
  site.at = *at;
  // This must come before the move of host on the next line, since the fallback copies it.
  site.rule = nonEmptyText(value, "rule").value_or(*host);
  site.host = std::move(*host);
  const json::Json* page = member(value, "page");
  site.page = page != nullptr && page->is_boolean() && page->get<bool>();
  // Only an absent or null count becomes 1; an explicit 0 or a negative number is kept as sent.
  site.count = count.value_or(1);
  const json::Json* source = member(value, "source");
  site.source = source != nullptr && source->is_string() && source->get<std::string>() == "company" ? "company" : "";
  return site;
}

std::vector<BlockedSite> BlockedSite::listFromJson(std::string_view text) {
  std::vector<BlockedSite> sites;
  if (text.empty()) return sites;
  const std::optional<json::Json> list = json::readBounded(text, kMaxBlockedHistoryBytes);
  if (!list || !list->is_array()) return sites;
  try {
    for (const json::Json& element : *list) {
      if (std::optional<BlockedSite> site = fromJson(element)) sites.push_back(std::move(*site));
    }
  } catch (const std::exception&) {
    // A fresh empty list, because sites may already hold the events read before the bad one.
    return {};
  }
  return sites;
}

}  // namespace korvel::app
