#pragma once

// The secret assignments of a free text, redacted in one pass from left to right. A name
// whose last part is one of the words token, key, password, passwd, pwd, secret or apikey
// (any case; also the last part of a snake_case, kebab-case or camelCase name: access_token,
// X-Api-Key, privateKey), then optional white space, "=" or ":" (also URL-encoded: "%3D",
// "%3A"), optional white space and a value becomes the name as written, "=" and "<redacted>":
//
//   redactSecretAssignments(R"(login {"password":"correct horse"} failed)") == R"(login {"password=<redacted> failed)"
//   redactSecretAssignments("pwd: hunter2 ok") == "pwd=<redacted> ok"
//   redactSecretAssignments("korvelvpn://device?code=K7Q2-M9XD&lang=en") == "korvelvpn://device?code=<redacted>&lang=en"
//   redactSecretAssignments("Authorization: Basic dXNlcjpwYXNz") == "Authorization: Basic <redacted>"
//   redactSecretAssignments("Cookie: sid=8f2k; theme=dark") == "Cookie: <redacted>"
//
// A value is a run of non-blank characters in which a quoted part ("...", '...', or \"...\"
// inside a JSON string) closed on its line counts whole, blanks and all. In a query (the name
// right after "?" or "&", plain or URL-encoded) and after a URL-encoded separator the value
// ends at the next "&" ("%26") or "#", and there the name "code" is secret too: device and
// gift codes travel in links. Header lines keep their name and separator as written: an
// Authorization value keeps its scheme word and loses its credential, a Cookie or Set-Cookie
// value goes whole to the line's end. A word that merely contains a secret word ("monkey",
// "keyboard", "tokens") and a name without a separator stay. Linear in the text's length,
// no recursion; pure.

#include <string>
#include <string_view>

namespace korvel::app {

std::string redactSecretAssignments(std::string_view text);

}  // namespace korvel::app
