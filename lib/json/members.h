#pragma once

// Lenient reads of an object's members, for replies whose members may be absent, null or of
// another type than the reader wants: each reads as none.
//
//   if (const json::Json* limits = json::presentMember(reply, "limits")) ...
//   std::optional<std::int64_t> days = json::integerMember(reply, "active_days");
//   std::optional<std::string> device = json::textMember(payload, "device_id");

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::json {

// The member; none when `object` is not an object, or the member is absent or null.
inline const Json* presentMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The member as it stands, null included; none when `object` is not an object or has no such
// member (for readers that tell an absent member from a null one).
inline const Json* anyMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Whether a value is there and is the text `wanted`.
inline bool isText(const Json* value, std::string_view wanted) {
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == wanted;
}

// The value when it is an integer that fits 64 bits signed; real numbers, texts and larger
// integers are none.
inline std::optional<std::int64_t> integerValue(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// The member when it is an integer that fits 64 bits signed.
inline std::optional<std::int64_t> integerMember(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  return integerValue(*value);
}

// The member when it is a text.
inline std::optional<std::string> textMember(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The member when it is an object; none otherwise.
inline const Json* objectMember(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

// The member when it is a boolean.
inline std::optional<bool> booleanMember(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

}  // namespace korvel::json
