#pragma once

// Lenient reads of the free tier's reply members: a member that is absent, null or of another
// type reads as none.
//
//   if (const json::Json* limits = freeMember(value, "limits")) ...
//   std::optional<std::int64_t> days = freeInteger(value, "active_days");

#include <cstdint>
#include <optional>

#include "lib/json/json.h"

namespace korvel::app {

// The member, none when `object` is not an object or the member is absent or null.
inline const json::Json* freeMember(const json::Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// The member when it is an integer.
inline std::optional<std::int64_t> freeInteger(const json::Json& object, const char* name) {
  const json::Json* v = freeMember(object, name);
  if (v == nullptr || !v->is_number_integer()) return std::nullopt;
  return v->get<std::int64_t>();
}

}  // namespace korvel::app
