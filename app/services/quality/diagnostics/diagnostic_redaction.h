#pragma once

// The cleaning every free text goes through before it enters a diagnostic or analytics
// event, so that personal data and secrets stay out of telemetry:
//
//   scrubDiagnosticText("mail a@b.io, Authorization: Bearer eyJ0.x")
//       == "mail <email>, Authorization: Bearer <redacted>"
//   diagnosticText("GET https://api.example/x from 10.1.2.3 failed")
//       == "GET <url> from <ip> failed"
//
// scrubDiagnosticText redacts, in this order: e-mail addresses ("<email>"), a bearer
// credential ("bearer <redacted>", the word kept as written), secret assignments (a name
// ending in token, key, password, passwd, pwd, secret or apikey, quoted or not, followed by
// "=" or ":", plain or URL-encoded, and a value, quoted values with their blanks:
// "name=<redacted>"; a link's "code" query field; the credential of an Authorization header
// and the whole value of a Cookie header; see secret_assignments.h),
// key-like runs (24 or more of letters, digits, "+/=_-" mixing letters and digits:
// "<redacted>"), network addresses (IPv4 and IPv6: "<ip>") and the user name of a home
// folder path ("/home/<user>/...", "/Users/<user>/...", "C:\Users\<user>\..."). It cannot
// fail on any text.
//
// diagnosticText additionally replaces every http(s) URL by "<url>" and cuts the result to
// `limit` characters (code points). Both are pure functions; the patterns are compiled once.

#include <cstddef>
#include <regex>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

inline constexpr std::size_t kDiagnosticTextLimit = 1000;

// The redaction of e-mail addresses, bearer tokens, secret assignments, key-like runs,
// network addresses and home folder user names.
std::string scrubDiagnosticText(std::string_view text);

// scrubDiagnosticText, then URLs to "<url>" and IPv4 addresses to "<ip>", cut to `limit`
// characters.
std::string diagnosticText(std::string_view value, std::size_t limit = kDiagnosticTextLimit);
// The same for a JSON value: a text as it is, null as "", anything else as its JSON form.
std::string diagnosticValueText(const json::Json& value, std::size_t limit = kDiagnosticTextLimit);

// The run of 24 or more key characters (letters, digits, "+", "/", "=", "_", "-"), shared
// with the engine journal excerpts; and whether a text mixes a digit and a letter.
const std::regex& diagnosticLongRunPattern();
bool isKeyLikeText(std::string_view text);

}  // namespace korvel::app
