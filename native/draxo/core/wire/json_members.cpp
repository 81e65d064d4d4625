/*
 * Turns single JSON values into typed C++ members and words the errors for values that do not fit.
 * The destination's type picks the decodeMember overload; the single integers go through
 * decodeInteger to integerOf, and the list of numbers calls integerOf for its elements. No state
 * is shared between calls, and a destination is written after its value has passed, so a caller
 * may go on to other members after a failure.
 */
#include "native/draxo/core/wire/json_members.h"

#include <limits>
#include <utility>

namespace korvel::core::draxo {
namespace {

// Accepts an integer that fits the target without rounding or wrapping: for 16 unsigned bits 65535
// passes, while 65536, -1 and a floating-point number answer false and leave out alone.
template <class Integer>
bool integerOf(const json::Json& value, Integer& out) {
  // The unsigned case comes first because is_number_integer() is true for unsigned values too, and
  // one above 9223372036854775807 would turn negative when read as std::int64_t.
  if (value.is_number_unsigned()) {
    const std::uint64_t n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) return false;
    out = static_cast<Integer>(n);
    return true;
  }
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if constexpr (std::is_signed_v<Integer>) {
      if (n < std::numeric_limits<Integer>::min() || n > std::numeric_limits<Integer>::max()) return false;
    } else {
      // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
      if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<Integer>::max()) return false;
    }
    out = static_cast<Integer>(n);
    return true;
  }
  return false;
}

template <class Integer>
runtime::Error decodeInteger(const json::Json& value, std::string_view want, std::string_view key,
                             std::string_view record, Integer& out) {
  Integer n{};
  if (!integerOf(value, n)) return memberTypeError(value, want, key, record);
  out = n;
  return {};
}

}  // namespace

// The text names the JSON type and not the value, so a number out of range reads like a type
// mismatch: 70000 for a 16-bit member gives "cannot decode number into the unsigned 16-bit
// member".
runtime::Error memberTypeError(const json::Json& value, std::string_view want, std::string_view key,
                               std::string_view record) {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                              std::string("json: cannot decode ") + value.type_name() + " into the " +
                                  std::string(want) + " member \"" + std::string(key) + "\" of the " +
                                  std::string(record));
}

runtime::Error recordTypeError(const json::Json& value, std::string_view record) {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument,
                              std::string("json: cannot decode ") + value.type_name() + " into the " +
                                  std::string(record));
}

runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::string& out) {
  if (!value.is_string()) return memberTypeError(value, "text", key, record);
  out = value.get<std::string>();
  return {};
}

runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record, bool& out) {
  if (!value.is_boolean()) return memberTypeError(value, "truth value", key, record);
  out = value.get<bool>();
  return {};
}

runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::uint16_t& out) {
  return decodeInteger(value, "unsigned 16-bit", key, record, out);
}

runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::uint32_t& out) {
  return decodeInteger(value, "unsigned 32-bit", key, record, out);
}

runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::int64_t& out) {
  return decodeInteger(value, "signed 64-bit", key, record, out);
}

runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::vector<std::string>& out) {
  if (!value.is_array()) return memberTypeError(value, "list", key, record);
  // Collected aside and moved into out at the end, so a bad element late in the list does not
  // leave out half filled.
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const json::Json& element : value) {
    if (element.is_null()) {
      texts.emplace_back();
    } else if (element.is_string()) {
      texts.push_back(element.get<std::string>());
    } else {
      // The message carries the key of the list but not the position of the element.
      return memberTypeError(element, "text", key, record);
    }
  }
  out = std::move(texts);
  return {};
}

runtime::Error decodeMember(const json::Json& value, std::string_view key, std::string_view record,
                            std::vector<std::int64_t>& out) {
  if (!value.is_array()) return memberTypeError(value, "list", key, record);
  std::vector<std::int64_t> numbers;
  numbers.reserve(value.size());
  for (const json::Json& element : value) {
    std::int64_t n = 0;
    // A null element skips integerOf and keeps n at 0, so [5, null, 7] becomes 5, 0, 7.
    if (!element.is_null() && !integerOf(element, n)) return memberTypeError(element, "signed 64-bit", key, record);
    numbers.push_back(n);
  }
  out = std::move(numbers);
  return {};
}

}  // namespace korvel::core::draxo
