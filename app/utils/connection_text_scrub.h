#pragma once

// The telemetry scrub of connection texts: e-mail addresses become "<email>", a bearer
// token "Bearer <redacted>", and the value of a secret assignment (password, passwd, pwd,
// secret, token, api_key, apikey, access_token, refresh_token, private_key, seed, followed
// by "=" or ":") "<redacted>". Pure.
//
//   scrubConnectionText("login a@b.test token=abc") == "login <email> token=<redacted>"

#include <string>
#include <string_view>

namespace korvel::app {

std::string scrubConnectionText(std::string_view text);

}  // namespace korvel::app
