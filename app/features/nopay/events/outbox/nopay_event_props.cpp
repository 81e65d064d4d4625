/*
 * Builds a bounded copy of an event's properties by walking the JSON recursively: cleanMap picks a
 * text limit from each key and cleanValue copies, cuts or rejects the value, calling cleanMap
 * again for nested objects. A rejected value is left out together with its key, and the input is
 * not changed.
 */
#include "app/features/nopay/events/outbox/nopay_event_props.h"

#include <cmath>
#include <optional>

#include "lib/text/utf16.h"

namespace korvel::app {
namespace {

std::optional<json::Json> cleanValue(const json::Json& value, std::size_t limit, std::size_t depth);

json::Json cleanMap(const json::Json& map, std::size_t depth) {
  json::Json out = json::Json::object();
  for (const auto& [key, value] : map.items()) {
    if (std::optional<json::Json> clean = cleanValue(value, nopayTextLimit(key), depth)) out[key] = std::move(*clean);
  }
  return out;
}

// `depth` is the depth of the value itself: 0 for the event's own properties.
std::optional<json::Json> cleanValue(const json::Json& value, std::size_t limit, std::size_t depth) {
  if (value.is_boolean() || value.is_number_integer()) return value;
  if (value.is_number_float()) {
    if (!std::isfinite(value.get<double>())) return std::nullopt;
    return value;
  }
  if (value.is_string()) return json::Json(std::string(text::utf16PrefixWithin(value.get_ref<const std::string&>(), limit)));
  if (value.is_object()) {
    // In {"a":{"b":{"c":{"d":{}}}}} the value of "a" has depth 0 and that of "d" depth 3, so "d"
    // is dropped and "c" becomes an empty object.
    if (depth >= kNopayMaxDepth) return std::nullopt;
    return cleanMap(value, depth + 1);
  }
  if (value.is_array()) {
    if (depth >= kNopayMaxDepth) return std::nullopt;
    json::Json out = json::Json::array();
    std::size_t taken = 0;
    for (const json::Json& element : value) {
      // Counts the elements looked at, not those kept: eight nulls followed by a number give an
      // empty list.
      if (taken++ == kNopayListLimit) break;
      if (std::optional<json::Json> clean = cleanValue(element, limit, depth + 1)) out.push_back(std::move(*clean));
    }
    return out;
  }
  // Null, binary data and big integers kept as text have no place in an event.
  return std::nullopt;
}

}  // namespace

std::size_t nopayTextLimit(std::string_view key) {
  if (key == "error_detail") return 2000;
  if (key == "journal") return 3000;
  if (key == "stack") return 4000;
  return 120;
}

json::Json nopayCleanProps(const json::Json& props) {
  if (!props.is_object()) return json::Json::object();
  return cleanMap(props, 0);
}

}  // namespace korvel::app
