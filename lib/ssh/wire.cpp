/*
 * Encodes and decodes the basic SSH data types. The writer appends to one buffer and returns
 * itself for chaining; the reader moves a position over bytes it does not own, and the views it
 * returns point into them. A failed read is remembered and later reads give zero or empty values,
 * so a caller can read a whole message and ask once, through error() or finish(). Values the
 * writer cannot encode throw, while malformed input becomes an error result.
 */
#include "lib/ssh/wire.h"

#include "lib/ssh/ssh_error.h"

#include <stdexcept>

namespace korvel::ssh {

namespace {

// Accepts printable ASCII except space and comma. Bytes from 0x80 up are refused whether char is
// signed (they are negative) or unsigned (they lie above '~').
bool validName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (c <= ' ' || c > '~' || c == ',') return false;
  }
  return true;
}

}  // namespace

// Empty text is a valid list of no names, but an empty name inside a list is not: "a," finds "a",
// then an empty name at offset 2, and fails with `names` cleared.
bool splitNameList(std::string_view text, std::vector<std::string>& names) {
  names.clear();
  if (text.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view name = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    if (!validName(name)) {
      names.clear();
      return false;
    }
    names.emplace_back(name);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

std::string joinNameList(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (!validName(name)) throw std::invalid_argument("invalid SSH name-list entry: \"" + name + "\"");
    // An empty `out` marks the first name reliably only because validName() has ruled out empty
    // names.
    if (!out.empty()) out += ',';
    out += name;
  }
  return out;
}

WireWriter& WireWriter::byte(std::uint8_t value) {
  _out.push_back(value);
  return *this;
}

WireWriter& WireWriter::boolean(bool value) { return byte(value ? 1 : 0); }

WireWriter& WireWriter::uint32(std::uint32_t value) {
  // Most significant byte first: 0x01020304 is written as 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) _out.push_back(static_cast<std::uint8_t>(value >> shift));
  return *this;
}

WireWriter& WireWriter::uint64(std::uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) _out.push_back(static_cast<std::uint8_t>(value >> shift));
  return *this;
}

WireWriter& WireWriter::string(ByteView bytes) {
  // The length prefix has 32 bits, so a larger size would be cut by the cast below and no longer
  // match the bytes.
  if (bytes.size() > 0xffffffffu) throw std::invalid_argument("SSH string too long");
  uint32(static_cast<std::uint32_t>(bytes.size()));
  return raw(bytes);
}

WireWriter& WireWriter::string(std::string_view text) { return string(crypto::asBytes(text)); }

// Takes an unsigned big-endian number and writes its shortest form. A set top bit would read as
// negative, so it gets a zero byte in front: 00 80 loses its leading zero, is padded again and
// goes out as 00 00 00 02 00 80. Zero becomes a bare length of 0.
WireWriter& WireWriter::mpint(ByteView magnitude) {
  std::size_t skip = 0;
  while (skip < magnitude.size() && magnitude[skip] == 0) ++skip;
  const ByteView digits = magnitude.subspan(skip);
  const bool pad = !digits.empty() && (digits[0] & 0x80) != 0;
  uint32(static_cast<std::uint32_t>(digits.size() + (pad ? 1 : 0)));
  if (pad) _out.push_back(0);
  return raw(digits);
}

WireWriter& WireWriter::nameList(const std::vector<std::string>& names) { return string(joinNameList(names)); }

WireWriter& WireWriter::raw(ByteView bytes) {
  _out.insert(_out.end(), bytes.begin(), bytes.end());
  return *this;
}

void WireReader::fail() {
  // Only the first failure sets the offset, so the error points at the original cause.
  if (!_failed) {
    _failed = true;
    _failedAt = _pos;
  }
}

bool WireReader::take(std::size_t count, ByteView& out) {
  // _pos never passes the end of the data, so the subtraction cannot wrap, whereas _pos + count
  // could for a huge count.
  if (_failed || count > _data.size() - _pos) {
    fail();
    out = {};
    return false;
  }
  out = _data.subspan(_pos, count);
  _pos += count;
  return true;
}

std::uint8_t WireReader::byte() {
  ByteView b;
  return take(1, b) ? b[0] : 0;
}

bool WireReader::boolean() { return byte() != 0; }

std::uint32_t WireReader::uint32() {
  ByteView b;
  if (!take(4, b)) return 0;
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::uint64_t WireReader::uint64() {
  const std::uint64_t high = uint32();
  const std::uint64_t low = uint32();
  // The second half may be missing after the first was read; the result is then 0, not half a
  // number.
  return _failed ? 0 : (high << 32) | low;
}

ByteView WireReader::string() {
  const std::size_t start = _pos;
  const std::uint32_t length = uint32();
  ByteView out;
  // When the length is readable but the bytes are short, take() records the offset after the
  // length. This moves it back to the string's start: a length of 5 with 2 bytes left, at offset
  // 0, is reported at byte 0, not 4. An earlier failure lies at or before `start` and is kept.
  if (!take(length, out) && _failedAt > start) _failedAt = start;
  return out;
}

std::string WireReader::text() { return crypto::toString(string()); }

ByteView WireReader::mpint() {
  const std::size_t start = _pos;
  const ByteView value = string();
  // Empty stands for both zero and a failed read; only the failure state tells them apart.
  if (_failed || value.empty()) return {};
  // Negative values (top bit set) and needless leading bytes are refused: the only
  // leading zero allowed is the one that keeps a set top bit positive.
  if ((value[0] & 0x80) != 0 || (value[0] == 0 && (value.size() == 1 || (value[1] & 0x80) == 0))) {
    // string() has already moved past the value, so the position goes back for fail() to record
    // where the number starts.
    _pos = start;
    fail();
    return {};
  }
  // Drops the sign byte, so 00 80 is returned as 80, the magnitude that WireWriter::mpint() takes.
  return value[0] == 0 ? value.subspan(1) : value;
}

std::vector<std::string> WireReader::nameList() {
  const std::size_t start = _pos;
  const std::string text = this->text();
  std::vector<std::string> names;
  if (_failed) return names;
  if (!splitNameList(text, names)) {
    _pos = start;
    fail();
  }
  return names;
}

ByteView WireReader::raw(std::size_t count) {
  ByteView out;
  take(count, out);
  return out;
}

// Moves to the end, so a following finish() finds no trailing bytes.
ByteView WireReader::rest() {
  if (_failed) return {};
  ByteView out = _data.subspan(_pos);
  _pos = _data.size();
  return out;
}

runtime::Error WireReader::error(std::string_view what) const {
  if (!_failed) return {};
  return sshError(SshErrorKind::malformedMessage,
                  "ssh: malformed " + std::string(what) + " at byte " + std::to_string(_failedAt));
}

runtime::Error WireReader::finish(std::string_view what) const {
  if (auto err = error(what)) return err;
  // Every byte must have been used: a 10-byte message with 7 read is refused with "3 trailing
  // bytes".
  if (_pos != _data.size()) {
    return sshError(SshErrorKind::malformedMessage, "ssh: malformed " + std::string(what) + ": " +
                                                         std::to_string(_data.size() - _pos) + " trailing bytes");
  }
  return {};
}

}  // namespace korvel::ssh
