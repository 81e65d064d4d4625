#pragma once

// Lenient reads of reply members that may carry a number as a number or as its text, and a
// text as any scalar. Each reader answers none for what it cannot read; the caller picks its
// own default.
//
//   std::string invoice = json::memberTextForm(reply, "invoice_id").value_or("");
//   double amount = json::lenientReal(reply, "amount").value_or(0);
//   std::int64_t id = json::lenientInteger(reply, "id", json::RealNumbers::truncated).value_or(0);
//   bool on = json::lenientFlag(reply, "offer_window").value_or(true);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::json {

// The member's text form (valueText: a text as it stands, anything else as written); none
// when it is absent or null.
std::optional<std::string> memberTextForm(const Json& object, std::string_view key);

// A text or number member in its text form with ASCII white space trimmed; empty for
// anything else (absent, null, a truth value, an array, an object).
std::string trimmedScalarText(const Json& object, std::string_view key);

// A finite number, or a text that, ASCII white space trimmed, reads as a decimal real number
// (text::realNumber); none otherwise.
std::optional<double> lenientReal(const Json& value);
std::optional<double> lenientReal(const Json& object, std::string_view key);

// How an integer reader takes a real number (or a text of one).
enum class RealNumbers {
  refused,    // never an integer
  whole,      // only when it has no fraction
  truncated,  // its fraction dropped
};

// An integer that fits 64 bits signed, a text of one (text::integerText), or a real number
// as `reals` says (only below 9e15 in magnitude, where a double still holds every whole
// number); none otherwise.
std::optional<std::int64_t> lenientInteger(const Json& value, RealNumbers reals);
std::optional<std::int64_t> lenientInteger(const Json& object, std::string_view key, RealNumbers reals);

// A truth value: true or false, an integer (0 is false, any other true), or the text
// "true", "1", "false" or "0" (ASCII white space trimmed); none otherwise.
std::optional<bool> lenientFlag(const Json& value);
std::optional<bool> lenientFlag(const Json& object, std::string_view key);

}  // namespace korvel::json
