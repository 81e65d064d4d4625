#pragma once

// Small readers of the backend's JSON envelope that the account calls share.

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app::api_reply {

// The body's "data" when it is an object, else null.
const json::Json* dataObject(const json::Json& body);
// A member that is a non-empty text.
std::optional<std::string> nonEmptyText(const json::Json& object, const char* key);
// The body's "message" in text form when the body is an object that has one (not null).
std::optional<std::string> message(const json::Json& body);
// An integer, or a text that parses as one; else none.
std::optional<long long> integerOf(const json::Json& value);

}  // namespace korvel::app::api_reply
