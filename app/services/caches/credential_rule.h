#pragma once

#include "lib/json/json.h"

namespace korvel::app {

// Whether a JSON value carries credentials: an array when any element does; an object when
// a member whose lower-case key is a known credential name ("config_base64", "qr_base64",
// "artefacts", "client_artifact_bundle", "config", "config_json", "private_key",
// "preshared_key", "password", "secret", "token", "uuid", "seed"), contains "private" or
// "secret", or ends with "_conf" or "_key" has a value that is not empty (null, "", {} or
// []), or when any member's value does.
bool carriesCredentials(const json::Json& value);

}  // namespace korvel::app
