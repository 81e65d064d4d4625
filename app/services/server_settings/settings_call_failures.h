#pragma once

// What the server settings calls share in reading their failures: the texts of an HTTP
// error by the call's own rule, and the refusal code of an answer's body.
//
//   call.mapError = userTextWithoutAnswer;                       // the network reason
//   call.mapError = [](auto e) { return httpRefusal(e, ipFamilyRefusalText, NoAnswer::statusText); };

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/services/api/frame/caller_account_call.h"
#include "lib/json/json.h"

namespace korvel::app {

// The text of an HTTP error without an answer: the client's user text (the network reason,
// formatErrorForUser) or the text of status 0 ("no_connection_to_korvelvpn").
enum class NoAnswer { userText, statusText };

// A refused answer's text read from its body by the call's rule; none: the body gives none.
using BodyText = std::function<std::optional<std::string>(const json::Json& body)>;

// For an error without an answer, the user text; none (the form's mapping) otherwise.
std::optional<CallFailure> userTextWithoutAnswer(const std::exception_ptr& error);

// For an HTTP error: the body's text by `bodyText`, else the status's text; without an
// answer as `noAnswer` says. None for any other error (the form's mapping).
std::optional<CallFailure> httpRefusal(const std::exception_ptr& error, const BodyText& bodyText, NoAnswer noAnswer);

// The body's "error_code" when the body is an object and the code a non-empty text.
std::optional<std::string> refusalCode(const json::Json& body);

// The body's "message" in text form when the body is an object that has one.
std::optional<std::string> bodyMessage(const json::Json& body);

}  // namespace korvel::app
