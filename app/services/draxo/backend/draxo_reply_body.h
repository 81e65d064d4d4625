#pragma once

// How the Draxo enrollment requests read a reply body: a text body that, without its
// leading white space, begins with "{" is decoded as JSON (strictly, within a bound), and a
// body that is not accepted is described in a few words for the failure's source text.
//
//   json::Json body = decodeDraxoReplyBody(response.data);     // text becomes JSON when it is
//   if (!isDraxoDataReply(body)) ... draxoUnexpectedBody(body);  // "map without data"

#include <cstddef>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

// The longest reply text decoded; a longer one stays text.
inline constexpr std::size_t kMaxDraxoReplyChars = 1 << 20;

// A text body without leading Unicode white space (and byte-order marks) that then begins
// with "{" becomes its JSON value; every other body, and a text that does not decode, is
// given back unchanged.
json::Json decodeDraxoReplyBody(const json::Json& body);
// A JSON object whose "data" member is an object.
bool isDraxoDataReply(const json::Json& body);
// "json text N chars" for a text that looks like JSON, the text itself (its first 200
// characters) for another text, "map without data" for an object without an object
// "data", "no body" for none, else the type's name.
std::string draxoUnexpectedBody(const json::Json& body);

}  // namespace korvel::app
