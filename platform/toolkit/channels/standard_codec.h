#pragma once

#include "platform/toolkit/channels/bytes.h"
#include "platform/toolkit/channels/decode_result.h"
#include "platform/toolkit/channels/encodable_value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvel::toolkit::channels {

// The standard message codec: one EncodableValue as bytes.
//
// Wire format. Each value is a type byte followed by its payload, little-endian:
//   0 null | 1 true | 2 false | 3 int32 (4 bytes) | 4 int64 (8 bytes)
//   6 float64: padding to a multiple of 8 from the start of the message, then 8 bytes
//   7 string: size, then that many bytes of UTF-8
//   8 byte list: size, then the bytes
//   9 int32 list / 14 float32 list: size, padding to a multiple of 4, then 4 bytes each
//   10 int64 list / 11 float64 list: size, padding to a multiple of 8, then 8 bytes each
//   12 list: size, then that many values
//   13 map: size, then that many key value, key value ... pairs, in order
// A size is one byte below 254; 254 then a uint16; 255 then a uint32; always the shortest
// form. Padding bytes are zero.
//
// Encoding and decoding are exact inverses: decode(encode(v)) == v for every value, and a
// message is accepted only in the form encode() produces. Decoding is total: anything else
// (truncation, an unknown type byte, a size past the end of the message, a non-shortest size,
// non-zero padding, invalid UTF-8, a duplicate map key, containers nested deeper than
// kMaxNesting, bytes left over) is a DecodeError, and nothing is allocated beyond what the
// message's own length can back.
class StandardMessageCodec {
 public:
  // Lists and maps nest at most this deep, in both directions.
  static constexpr std::size_t kMaxNesting = 64;

  // Throws EncodeError for a string that is not valid UTF-8, for nesting deeper than
  // kMaxNesting and for a size beyond 32 bits.
  static Bytes encode(const EncodableValue& value);
  // The whole of `message` must be exactly one value.
  static DecodeResult<EncodableValue> decode(std::span<const std::uint8_t> message);
};

// Writes values of the standard format one after another into one message (the method
// codec's envelopes are sequences of values). Alignment counts from the message start.
class StandardWriter {
 public:
  void writeValue(const EncodableValue& value);  // throws EncodeError
  void writeByte(std::uint8_t b) { _out.push_back(b); }
  Bytes take() { return std::move(_out); }

 private:
  void write(const EncodableValue& value, std::size_t nesting);
  void writeSize(std::size_t size);
  void align(std::size_t to);
  template <typename T>
  void writeRaw(T v);

  Bytes _out;
};

// Reads values of the standard format one after another from one message.
class StandardReader {
 public:
  explicit StandardReader(std::span<const std::uint8_t> message) : _in(message) {}

  DecodeResult<EncodableValue> readValue();
  // The next byte, or a truncation error.
  DecodeResult<std::uint8_t> readByte();
  bool atEnd() const { return _pos == _in.size(); }
  std::size_t position() const { return _pos; }
  // Refuses bytes left after the last value.
  std::optional<DecodeError> expectEnd() const;

 private:
  bool read(EncodableValue& out, std::size_t nesting);
  bool readSize(std::size_t& size);
  bool skipPadding(std::size_t to);
  template <typename T>
  bool readRaw(T& v);
  template <typename T>
  bool readArray(std::vector<T>& out, std::size_t alignTo);
  bool fail(std::string reason);
  std::size_t remaining() const { return _in.size() - _pos; }

  std::span<const std::uint8_t> _in;
  std::size_t _pos = 0;
  std::optional<DecodeError> _error;
};

}  // namespace korvel::toolkit::channels
