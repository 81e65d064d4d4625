/*
 * Sorts error kinds into refusals and other failures, and turns an error into one line of text.
 * The stream operator takes its label from kindName.
 */
#include "lib/json/error.h"

namespace korvel::json {

bool isRefusal(ErrorKind kind) {
  // There is no default label, so a compiler can warn when a new kind is not sorted here.
  switch (kind) {
    case ErrorKind::InvalidUtf8:
    case ErrorKind::DuplicateKey:
    case ErrorKind::TooDeep:
    case ErrorKind::NumberRefused:
    case ErrorKind::TrailingData:
    case ErrorKind::UnclosedContainer:
      return true;
    case ErrorKind::Syntax:
    case ErrorKind::EndOfInput:
    case ErrorKind::NumberOutOfRange:
    case ErrorKind::Unrepresentable:
      return false;
  }
  // Reached only by a value that is none of the kinds above; it does not count as a refusal.
  return false;
}

std::string_view kindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Syntax: return "syntax";
    case ErrorKind::EndOfInput: return "end-of-input";
    case ErrorKind::NumberOutOfRange: return "number-out-of-range";
    case ErrorKind::InvalidUtf8: return "invalid-utf8";
    case ErrorKind::DuplicateKey: return "duplicate-key";
    case ErrorKind::TooDeep: return "too-deep";
    case ErrorKind::NumberRefused: return "number-refused";
    case ErrorKind::TrailingData: return "trailing-data";
    case ErrorKind::UnclosedContainer: return "unclosed-container";
    case ErrorKind::Unrepresentable: return "unrepresentable";
  }
  return "unknown";
}

std::ostream& operator<<(std::ostream& out, const Error& error) {
  // A duplicate key at offset 12 prints as "duplicate-key at byte 12: " followed by the message.
  return out << kindName(error.kind) << " at byte " << error.offset << ": " << error.message;
}

}  // namespace korvel::json
