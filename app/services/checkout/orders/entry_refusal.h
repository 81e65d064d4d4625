#pragma once

// entryOrderRefusalKey: the text key of a refused order for a paired entry ("pe_err_..."),
// from the refusal's "refusal_code" first, then its "error_code" (else "code") with "reason".
//
//   show(MyAPI::tr(entryOrderRefusalKey(body)));   // {"refusal_code": "entry_open_order"} -> "pe_err_open_order"

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

std::string entryOrderRefusalKey(const json::Json& body);

}  // namespace korvel::app
