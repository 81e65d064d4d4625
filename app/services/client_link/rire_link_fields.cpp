/*
 * Gives the link models one way to read a member, where a value that is not an object falls back
 * just as an absent member does.
 */
#include "app/services/client_link/rire_link_fields.h"

#include "lib/json/lenient_members.h"
#include "lib/text/trim.h"

namespace korvel::app::rire_link {

std::string text(const json::Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  std::optional<std::string> form = json::memberTextForm(object, key);
  return form ? std::string(text::trimUnicodeSpace(*form)) : std::string();
}

std::optional<std::int64_t> integer(const json::Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  // Truncation drops the fraction: 2.9 reads as 2.
  return json::lenientInteger(object, key, json::RealNumbers::truncated);
}

bool literalTrue(const json::Json& object, std::string_view key) {
  if (!object.is_object()) return false;
  const auto it = object.find(std::string(key));
  // The type test comes before get, so 1 or the text "true" ends there as false.
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace korvel::app::rire_link
