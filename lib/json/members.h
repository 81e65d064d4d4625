#pragma once

// Lenient reads of an object's members, for replies whose members may be absent, null or of
// another type than the reader wants: each reads as none.
//
//   if (const json::Json* limits = json::presentMember(reply, "limits")) ...
//   std::optional<std::int64_t> days = json::integerMember(reply, "active_days");

#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::json {

// The member; none when `object` is not an object, or the member is absent or null.
inline const Json* presentMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The member when it is an integer.
inline std::optional<std::int64_t> integerMember(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

}  // namespace korvel::json
