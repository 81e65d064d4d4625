#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace korvel::toolkit::channels {

// Why bytes could not be decoded, and where: `offset` is the position in the message at
// which decoding stopped.
struct DecodeError {
  std::string reason;
  std::size_t offset = 0;

  // "reason at byte N", for logs and error replies.
  std::string describe() const { return reason + " at byte " + std::to_string(offset); }
};

// The outcome of decoding: a value, or the error that malformed input yields. Decoding never
// throws for bad input; it answers one of these.
template <typename T>
class DecodeResult {
 public:
  DecodeResult(T value) : _r(std::in_place_index<0>, std::move(value)) {}
  DecodeResult(DecodeError error) : _r(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return _r.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok(); throws std::bad_variant_access otherwise.
  const T& value() const& { return std::get<0>(_r); }
  T& value() & { return std::get<0>(_r); }
  T&& value() && { return std::get<0>(std::move(_r)); }
  // Only when !ok().
  const DecodeError& error() const { return std::get<1>(_r); }

 private:
  std::variant<T, DecodeError> _r;
};

}  // namespace korvel::toolkit::channels
