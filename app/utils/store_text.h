#pragma once

// Small text helpers for JSON values kept as text (the local stores, account records and
// API replies share them).

#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app::local_stores {

// A JSON value as text: a string as it is, a number in decimal, true/false, other values
// in their compact JSON form; null is the empty text.
std::string textForm(const json::Json& value);
// Compact JSON text (invalid UTF-8 replaced).
std::string compactText(const json::Json& value);

}  // namespace korvel::app::local_stores
