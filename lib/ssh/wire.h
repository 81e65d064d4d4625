#pragma once

#include "lib/crypto/bytes.h"
#include "lib/runtime/error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// Builds SSH data (RFC 4251 section 5) into a growing byte buffer, big-endian throughout.
//
//   WireWriter w;
//   w.byte(msg::kServiceRequest).string("ssh-userauth");
//   transport->writePacket(w.take());
class WireWriter {
 public:
  WireWriter() = default;
  explicit WireWriter(std::size_t reserve) { _out.reserve(reserve); }

  WireWriter& byte(std::uint8_t value);
  WireWriter& boolean(bool value);  // written as 0 or 1
  WireWriter& uint32(std::uint32_t value);
  WireWriter& uint64(std::uint64_t value);
  // A uint32 length followed by the bytes.
  WireWriter& string(ByteView bytes);
  WireWriter& string(std::string_view text);
  WireWriter& string(const char* text) { return string(std::string_view(text)); }
  // A non-negative integer given as its unsigned big-endian magnitude (leading zero bytes
  // allowed): written in the two's-complement form of the mpint type, without needless
  // leading bytes, with a zero byte in front when the top bit is set; zero is the empty
  // string.
  WireWriter& mpint(ByteView magnitude);
  // Names joined by commas as one string. Each name must be non-empty printable US-ASCII
  // without a comma; throws std::invalid_argument otherwise (a programming fault).
  WireWriter& nameList(const std::vector<std::string>& names);
  // Bytes as they are, without a length.
  WireWriter& raw(ByteView bytes);

  const Bytes& bytes() const { return _out; }
  std::size_t size() const { return _out.size(); }
  Bytes take() { return std::move(_out); }

 private:
  Bytes _out;
};

// Reads SSH data from borrowed bytes (which must outlive the reader and whatever views it
// answered). Failure is sticky: the first read that runs past the end or meets a value its
// type forbids marks the reader failed, and it and every later read answer a zero value
// (0, false, empty). Check once at the end:
//
//   WireReader r(payload);
//   auto type = r.byte();
//   auto name = r.text();
//   auto want = r.boolean();
//   if (auto err = r.finish("channel request")) return err;  // also refuses trailing bytes
//
// Refused values: a string or name-list longer than what is left; a name-list with an
// empty name, a byte outside printable US-ASCII or a doubled/leading/trailing comma; an
// mpint that is negative or not in its shortest form. A boolean accepts any non-zero
// byte as true (as the type is defined).
class WireReader {
 public:
  explicit WireReader(ByteView data) : _data(data) {}

  std::uint8_t byte();
  bool boolean();
  std::uint32_t uint32();
  std::uint64_t uint64();
  // The contents of a string, borrowed from the input.
  ByteView string();
  // A string's contents copied as text (no encoding check; SSH texts are UTF-8).
  std::string text();
  // A non-negative mpint: its big-endian magnitude without leading zero bytes (empty for 0).
  ByteView mpint();
  std::vector<std::string> nameList();
  // `count` bytes as they are.
  ByteView raw(std::size_t count);
  // Everything not yet read (the reader is then at its end).
  ByteView rest();

  bool failed() const { return _failed; }
  bool atEnd() const { return _failed || _pos == _data.size(); }
  std::size_t remaining() const { return _failed ? 0 : _data.size() - _pos; }
  std::size_t position() const { return _pos; }

  // No error when every read succeeded; else an SSH malformedMessage error naming `what`
  // and the byte offset of the first failure.
  runtime::Error error(std::string_view what) const;
  // error(what), and also a malformedMessage error when bytes are left over.
  runtime::Error finish(std::string_view what) const;

 private:
  bool take(std::size_t count, ByteView& out);
  void fail();

  ByteView _data;
  std::size_t _pos = 0;
  std::size_t _failedAt = 0;
  bool _failed = false;
};

// The names of a name-list text, checked as WireReader::nameList checks them; false when
// it is not a valid name-list (the empty text is the empty list).
bool splitNameList(std::string_view text, std::vector<std::string>& names);
std::string joinNameList(const std::vector<std::string>& names);

}  // namespace korvel::ssh
