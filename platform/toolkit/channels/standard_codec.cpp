/*
 * Converts EncodableValue trees to the tagged little-endian byte format and back. The writer and
 * the reader are recursive and mirror each other: a type byte, then a size where needed, zero
 * padding up to the element alignment, then the payload. Alignment is counted from the start of
 * the buffer, so both sides must agree on every preceding byte. The writer throws EncodeError,
 * while the reader records its first error with an offset and unwinds by returning false. Any
 * change to a layout or limit has to be made on both sides.
 */
#include "platform/toolkit/channels/standard_codec.h"

#include "platform/toolkit/channels/channel_exceptions.h"
#include "lib/text/utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_set>

namespace korvel::toolkit::channels {

static_assert(std::endian::native == std::endian::little,
              "the standard codec copies numbers in host order, which must be little-endian");

namespace {

// Type bytes of the wire format.
enum Tag : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kBytes = 8,
  kInt32List = 9,
  kInt64List = 10,
  kFloat64List = 11,
  kList = 12,
  kMap = 13,
  kFloat32List = 14,
};

// Sizes 0 to 253 are their own single byte. The values 254 and 255 are markers that announce a
// 16-bit or a 32-bit size after them.
constexpr std::uint8_t kSize16 = 254;
constexpr std::uint8_t kSize32 = 255;

// Lists and maps reserve at most this many entries ahead: a claimed count is only bounded by
// the bytes left, and reserving it in full at every nesting level would multiply memory by
// the depth.
constexpr std::size_t kReserveLimit = 1024;
// Maps of up to this many entries are checked for repeated keys by linear search; from 17 entries
// on a hash set is used.
constexpr std::size_t kLinearKeyCheck = 16;

}  // namespace

// ---- encoding ----

Bytes StandardMessageCodec::encode(const EncodableValue& value) {
  StandardWriter w;
  w.writeValue(value);
  return w.take();
}

void StandardWriter::writeValue(const EncodableValue& value) { write(value, 0); }

template <typename T>
void StandardWriter::writeRaw(T v) {
  // Goes through memcpy because the write position need not be aligned for T: an int64 at the
  // start of a message begins at offset 1.
  const std::size_t at = _out.size();
  _out.resize(at + sizeof(T));
  std::memcpy(_out.data() + at, &v, sizeof(T));
}

// Pads with zeros, which the reader insists on. A float64 at the start of a message has its type
// byte at 0, padding at 1 to 7 and its number at 8, 16 bytes in all.
void StandardWriter::align(std::size_t to) {
  while (_out.size() % to != 0) _out.push_back(0);
}

// Picks the shortest form, since the reader rejects longer ones. 253 becomes one byte, 300 becomes
// 254, 44, 1 (0x012C, low byte first), and 65536 becomes 255, 0, 0, 1, 0.
void StandardWriter::writeSize(std::size_t size) {
  if (size < kSize16) {
    _out.push_back(static_cast<std::uint8_t>(size));
  } else if (size <= std::numeric_limits<std::uint16_t>::max()) {
    _out.push_back(kSize16);
    writeRaw(static_cast<std::uint16_t>(size));
  } else if (size <= std::numeric_limits<std::uint32_t>::max()) {
    _out.push_back(kSize32);
    writeRaw(static_cast<std::uint32_t>(size));
  } else {
    throw EncodeError("a size of " + std::to_string(size) + " does not fit the codec's 32 bits");
  }
}

void StandardWriter::write(const EncodableValue& value, std::size_t nesting) {
  std::visit(
      [this, nesting](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Padding follows the size and is written for an empty list too: an empty int64 list at
        // offset 0 is its type byte, size 0 and six zeros. The reader skips the same padding
        // before it looks at the elements.
        auto writeArray = [this](std::uint8_t tag, const auto& list, std::size_t alignTo) {
          _out.push_back(tag);
          writeSize(list.size());
          align(alignTo);
          const std::size_t bytes = list.size() * sizeof(list[0]);
          const std::size_t at = _out.size();
          _out.resize(at + bytes);
          // An empty vector may have a null data(), which memcpy must not be given even for zero
          // bytes.
          if (bytes) std::memcpy(_out.data() + at, list.data(), bytes);
        };
        // Only containers count towards the limit. The outermost one arrives with nesting 0 and
        // counts as level 1, the same arithmetic as in StandardReader::read, so both sides accept
        // the same depth. The check also bounds the recursion.
        auto enter = [nesting] {
          if (nesting + 1 > StandardMessageCodec::kMaxNesting) {
            throw EncodeError("containers nest deeper than " +
                              std::to_string(StandardMessageCodec::kMaxNesting));
          }
        };
        if constexpr (std::is_same_v<T, std::monostate>) {
          _out.push_back(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          _out.push_back(x ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          _out.push_back(kInt32);
          writeRaw(x);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          _out.push_back(kInt64);
          // Single integers follow their type byte without padding; float64 and the number lists
          // are the aligned kinds.
          writeRaw(x);
        } else if constexpr (std::is_same_v<T, double>) {
          _out.push_back(kFloat64);
          align(8);
          writeRaw(x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          // The reader refuses invalid UTF-8, so such a string must fail here rather than produce
          // a message that cannot be decoded.
          if (!text::isValidUtf8(x)) throw EncodeError("a string is not valid UTF-8");
          _out.push_back(kString);
          writeSize(x.size());
          _out.insert(_out.end(), x.begin(), x.end());
        } else if constexpr (std::is_same_v<T, Bytes>) {
          writeArray(kBytes, x, 1);
        } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
          writeArray(kInt32List, x, 4);
        } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
          writeArray(kInt64List, x, 8);
        } else if constexpr (std::is_same_v<T, std::vector<float>>) {
          writeArray(kFloat32List, x, 4);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          writeArray(kFloat64List, x, 8);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          enter();
          _out.push_back(kList);
          writeSize(x.size());
          for (const EncodableValue& e : x) write(e, nesting + 1);
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          enter();
          _out.push_back(kMap);
          writeSize(x.size());
          for (const auto& [k, v] : x) {
            write(k, nesting + 1);
            write(v, nesting + 1);
          }
        }
      },
      value.variant());
}

// ---- decoding ----

DecodeResult<EncodableValue> StandardMessageCodec::decode(std::span<const std::uint8_t> message) {
  StandardReader r(message);
  DecodeResult<EncodableValue> value = r.readValue();
  if (!value.ok()) return value;
  // A complete value followed by further bytes is an error as well, reported at the first extra
  // byte.
  if (auto trailing = r.expectEnd()) return *trailing;
  return value;
}

DecodeResult<EncodableValue> StandardReader::readValue() {
  // Errors stick: once a read has failed, later calls return that first error and consume nothing.
  if (_error) return *_error;
  EncodableValue v;
  if (!read(v, 0)) return *_error;
  return v;
}

DecodeResult<std::uint8_t> StandardReader::readByte() {
  if (_error) return *_error;
  if (remaining() < 1) {
    fail("the message ends early");
    return *_error;
  }
  return _in[_pos++];
}

std::optional<DecodeError> StandardReader::expectEnd() const {
  if (_error) return _error;
  if (!atEnd()) {
    return DecodeError{std::to_string(remaining()) + " bytes follow the message", _pos};
  }
  return std::nullopt;
}

bool StandardReader::fail(std::string reason) {
  // Keeps the first error only. The offset is the current _pos, so callers that want to point at
  // an earlier byte must move _pos back before calling.
  if (!_error) _error = DecodeError{std::move(reason), _pos};
  return false;
}

template <typename T>
bool StandardReader::readRaw(T& v) {
  // Checked before anything is copied, so a failed read leaves both v and _pos unchanged.
  if (remaining() < sizeof(T)) return fail("the message ends early");
  std::memcpy(&v, _in.data() + _pos, sizeof(T));
  _pos += sizeof(T);
  return true;
}

bool StandardReader::readSize(std::size_t& size) {
  std::uint8_t first = 0;
  if (!readRaw(first)) return false;
  if (first < kSize16) {
    size = first;
    return true;
  }
  if (first == kSize16) {
    std::uint16_t s = 0;
    if (!readRaw(s)) return false;
    // Each size has exactly one accepted encoding. The bytes 254, 10, 0 spell 10, which fits a
    // single byte, and are refused; 254, 254, 0 is the shortest form of 254 and passes.
    if (s < kSize16) return fail("a size is not in its shortest form");
    size = s;
    return true;
  }
  std::uint32_t s = 0;
  if (!readRaw(s)) return false;
  if (s <= std::numeric_limits<std::uint16_t>::max()) {
    return fail("a size is not in its shortest form");
  }
  size = s;
  return true;
}

bool StandardReader::skipPadding(std::size_t to) {
  // The outer modulo turns a full step into none: for alignment 8, position 2 gives 6 bytes of
  // padding and position 8 gives 0.
  const std::size_t pad = (to - _pos % to) % to;
  if (remaining() < pad) return fail("the message ends early");
  for (std::size_t i = 0; i < pad; ++i) {
    if (_in[_pos] != 0) return fail("padding is not zero");
    ++_pos;
  }
  return true;
}

template <typename T>
bool StandardReader::readArray(std::vector<T>& out, std::size_t alignTo) {
  std::size_t count = 0;
  if (!readSize(count)) return false;
  if (!skipPadding(alignTo)) return false;
  // count < 2^32 and sizeof(T) <= 8, so the product cannot overflow 64 bits.
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(T);
  // Has to come before the resize, so that a false count cannot allocate more than the message
  // could fill.
  if (bytes > remaining()) return fail("a list is longer than the message");
  out.resize(count);
  if (bytes) std::memcpy(out.data(), _in.data() + _pos, bytes);
  _pos += bytes;
  return true;
}

namespace {

// Finds a repeated key among a map's entries, indexed by position.
struct KeyHash {
  // The set stores positions instead of key copies, and looks each key up in the map. Positions
  // stay valid when the entry vector grows, but the map object must stay in place while the set is
  // in use.
  const EncodableMap* map;
  std::size_t operator()(std::size_t i) const { return map->entries()[i].first.hash(); }
};
struct KeyEqual {
  const EncodableMap* map;
  bool operator()(std::size_t a, std::size_t b) const {
    return map->entries()[a].first == map->entries()[b].first;
  }
};

}  // namespace

// Reads one value of any kind, recursing for containers. out is assigned only once the value is
// complete, and every false return has gone through fail(), which lets readValue() dereference
// _error.
bool StandardReader::read(EncodableValue& out, std::size_t nesting) {
  std::uint8_t tag = 0;
  if (!readRaw(tag)) return false;
  switch (tag) {
    case kNull:
      out = EncodableValue();
      return true;
    case kTrue:
    case kFalse:
      out = EncodableValue(tag == kTrue);
      return true;
    case kInt32: {
      std::int32_t v = 0;
      if (!readRaw(v)) return false;
      out = EncodableValue(v);
      return true;
    }
    case kInt64: {
      std::int64_t v = 0;
      if (!readRaw(v)) return false;
      out = EncodableValue(v);
      return true;
    }
    case kFloat64: {
      double v = 0;
      if (!skipPadding(8) || !readRaw(v)) return false;
      out = EncodableValue(v);
      return true;
    }
    case kString: {
      std::size_t size = 0;
      if (!readSize(size)) return false;
      if (size > remaining()) return fail("a string is longer than the message");
      std::string s(reinterpret_cast<const char*>(_in.data() + _pos), size);
      if (!text::isValidUtf8(s)) return fail("a string is not valid UTF-8");
      // Advanced only after the UTF-8 check, so that error carries the offset of the string's
      // first byte.
      _pos += size;
      out = EncodableValue(std::move(s));
      return true;
    }
    case kBytes: {
      Bytes v;
      if (!readArray(v, 1)) return false;
      out = EncodableValue(std::move(v));
      return true;
    }
    case kInt32List: {
      std::vector<std::int32_t> v;
      if (!readArray(v, 4)) return false;
      out = EncodableValue(std::move(v));
      return true;
    }
    case kInt64List: {
      std::vector<std::int64_t> v;
      if (!readArray(v, 8)) return false;
      out = EncodableValue(std::move(v));
      return true;
    }
    case kFloat32List: {
      std::vector<float> v;
      if (!readArray(v, 4)) return false;
      out = EncodableValue(std::move(v));
      return true;
    }
    case kFloat64List: {
      std::vector<double> v;
      if (!readArray(v, 8)) return false;
      out = EncodableValue(std::move(v));
      return true;
    }
    case kList: {
      if (nesting + 1 > StandardMessageCodec::kMaxNesting) return fail("containers nest too deep");
      std::size_t count = 0;
      if (!readSize(count)) return false;
      // Every value takes at least one byte.
      if (count > remaining()) return fail("a list is longer than the message");
      EncodableList list;
      list.reserve(std::min(count, kReserveLimit));
      for (std::size_t i = 0; i < count; ++i) {
        // Decodes straight into the new element. The reference stays valid because this list does
        // not grow until the nested read returns.
        if (!read(list.emplace_back(), nesting + 1)) return false;
      }
      out = EncodableValue(std::move(list));
      return true;
    }
    case kMap: {
      if (nesting + 1 > StandardMessageCodec::kMaxNesting) return fail("containers nest too deep");
      std::size_t count = 0;
      if (!readSize(count)) return false;
      // An entry takes at least two bytes, one for the key and one for the value. With 5 bytes
      // left, at most 2 entries are possible, so a count of 3 fails here.
      if (count > remaining() / 2) return fail("a map is longer than the message");
      EncodableMap map;
      map.reserve(std::min(count, kReserveLimit));
      // Small maps (the usual argument maps) look for a repeated key linearly; larger ones
      // through a hash set, so a huge map cannot make decoding quadratic.
      std::optional<std::unordered_set<std::size_t, KeyHash, KeyEqual>> seen;
      if (count > kLinearKeyCheck) {
        seen.emplace(std::min(count, kReserveLimit), KeyHash{&map}, KeyEqual{&map});
      }
      for (std::size_t i = 0; i < count; ++i) {
        EncodableValue key, value;
        // Remembered so that a repeated key is reported where it starts, not after its value.
        const std::size_t keyAt = _pos;
        if (!read(key, nesting + 1) || !read(value, nesting + 1)) return false;
        // The linear search must run before the append, or the key would find itself.
        const bool repeated = seen ? false : map.find(key) != nullptr;
        // The append must precede the insert below, because hashing position i reads entry i of
        // the map.
        map.appendUnchecked(std::move(key), std::move(value));
        if (repeated || (seen && !seen->insert(i).second)) {
          _pos = keyAt;
          return fail("a map key occurs twice");
        }
      }
      out = EncodableValue(std::move(map));
      return true;
    }
    default:
      // The type byte is already consumed; stepping back makes the error offset point at it.
      _pos -= 1;
      return fail("unknown type byte " + std::to_string(tag));
  }
}

}  // namespace korvel::toolkit::channels
