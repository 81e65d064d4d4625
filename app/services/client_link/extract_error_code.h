#pragma once

// The backend's error code in an answer body of the outside-client link calls: in a body
// that is an object, the first of "code", "error_code" and "error" that is present and not
// null, when that is a text not blank after trimming (the trimmed text); otherwise the same
// in the body's "data" object. None for anything else. A number under "code" is no code, and
// then "error_code" of the same object is not consulted.
//
//   _extractErrorCode({"code": " sub_link_paid_only "}) == "sub_link_paid_only"
//   _extractErrorCode({"error": "", "data": {"code": "limit"}}) == "limit"
//   _extractErrorCode({"code": 7, "error_code": "x"}) == none

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

std::optional<std::string> _extractErrorCode(const json::Json& body);

}  // namespace korvel::app
