#pragma once

// The text form of a JSON value, as readers that take "the member converted to text" want
// it: a string as it stands, true, false and null as those words, a number as the writer
// writes it (integers in decimal, a fraction always with its point: "5.0"), a big integer
// as its digits, and an array or object in its compact form.
//
//   valueText(Json(7)) == "7";   valueText(Json("v1")) == "v1";   valueText(Json()) == "null"

#include <string>

#include "lib/json/json.h"

namespace korvel::json {

std::string valueText(const Json& value);

}  // namespace korvel::json
