#pragma once

// The one redaction of what the API calls put into log lines: no answer body, token or link
// reaches a log whole. E-mail addresses, bearer tokens and secret assignments are scrubbed
// as in telemetry texts, the query and fragment of every address is dropped, a run of 24 or
// more token characters (letters, digits, "-", "_", "+", "=", ".") with a letter and a digit
// among them becomes "<redacted>", and the rest is cut to a line.
//
//   redactedForLog("GET https://x.test/c?t=abc") == "GET https://x.test/c?<redacted>"
//   redactedForLog(R"({"token":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig"})") == R"({"token":"<redacted>"})"

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::app {

// How much of a redacted text a log line keeps.
inline constexpr std::size_t kLogTextBytes = 160;

std::string redactedForLog(std::string_view text, std::size_t maxBytes = kLogTextBytes);

// The debug line of an API call's failure: "<call>: <redacted message>" under the tag "API".
void logCallFailure(std::string_view call, std::string_view message);

}  // namespace korvel::app
