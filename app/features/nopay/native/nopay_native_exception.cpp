/*
 * Keeps a native failure's code, message and details together and digs an operating system error
 * number out of them. The details are tried before the message, and text from either goes through
 * one strict parser, so "5 apples" gives no number rather than 5.
 */
#include "app/features/nopay/native/nopay_native_exception.h"

#include <limits>

namespace korvel::app {

namespace channels = toolkit::channels;

namespace {

// A decimal integer written alone ("5", "-13"), within the signed 32-bit range.
std::optional<std::int32_t> int32Text(std::string_view text) {
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  // A signed 32-bit number has at most ten digits, so the 64-bit sum below cannot overflow. A lone
  // "-" leaves nothing here and is refused.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // The sign goes on before the range check, since -2147483648 is valid while 2147483648 is not.
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> int32Value(const channels::EncodableValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const std::optional<std::int64_t> n = value->asInteger()) {
    if (*n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(*n);
  }
  if (const auto* text = value->getIf<std::string>(); text != nullptr && text->size() <= 12) return int32Text(*text);
  return std::nullopt;
}

}  // namespace

// The base is initialized first, so it still reads `code` before the move into _code.
NopayNativeException::NopayNativeException(std::string code, std::optional<std::string> message,
                                           channels::EncodableValue details)
    : AppException("NopayNativeException", "NopayNativeException(" + code + ")"),
      _code(std::move(code)),
      _nativeMessage(std::move(message)),
      _details(std::move(details)) {}

// An unusable "os_code" does not end the search: with details "abc" and message "5" the answer is
// 5.
std::optional<std::int32_t> NopayNativeException::osCode() const {
  if (_details.is<channels::EncodableMap>()) {
    if (const std::optional<std::int32_t> code = int32Value(_details.find("os_code"))) return code;
  } else if (const auto* list = _details.getIf<channels::EncodableList>(); list != nullptr && !list->empty()) {
    if (const std::optional<std::int32_t> code = int32Value(list->front().find("os_code"))) return code;
  }
  if (!_nativeMessage) return std::nullopt;
  return int32Text(*_nativeMessage);
}

}  // namespace korvel::app
