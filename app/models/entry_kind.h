#pragma once

// EntryKind: the kind of a paired entry the backend offers or an exit has (personal, shared,
// free, or the older legacy free), read from its wire text by a parse that never fails.
//
//   entryKindOf(json::presentMember(option, "kind")) == EntryKind::legacyFree   // "legacy_free"
//   wireName(EntryKind::shared) == "shared"

#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

enum class EntryKind { free, shared, personal, legacyFree, unknown };

// "free", "shared", "personal", "legacy_free", "unknown".
std::string_view wireName(EntryKind kind);
// The wire text trimmed and matched exactly (case counts); anything else is unknown.
EntryKind entryKindOf(std::string_view wire);
// The value in text form (a number in decimal; none or null as the empty text), as above.
EntryKind entryKindOf(const json::Json* value);

}  // namespace korvel::app
