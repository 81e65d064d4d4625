/*
 * Implements equality, hashing, lookup and debug text for a tagged variant value and its map type.
 * The map is a vector of entries in insertion order, searched linearly, and both its equality and
 * its hash depend on that order. Equality and hashing must change together, because values that
 * compare equal need equal hashes; both therefore take the variant index into account and recurse
 * into lists and maps in the same order.
 */
#include "platform/toolkit/channels/encodable_value.h"

#include <bit>
#include <cstring>
#include <functional>
#include <type_traits>

namespace korvel::toolkit::channels {

namespace {

// Floating-point numbers compare and hash by their bits, so that equality is reflexive.
std::uint64_t bitsOf(double d) { return std::bit_cast<std::uint64_t>(d); }
std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

// The vector's own == would call a list holding NaN unequal to itself, and would treat 0.0 and
// -0.0 as equal although their bit patterns hash differently.
template <typename T>
bool sameElements(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (bitsOf(a[i]) != bitsOf(b[i])) return false;
    }
    return true;
  } else {
    return a == b;
  }
}

// Folds v into the running seed. The shifts of the old seed make the order count, so [1, 2] and
// [2, 1] normally hash differently.
void mix(std::size_t& seed, std::size_t v) {
  seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
std::size_t hashScalar(const T& v) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::hash<decltype(bitsOf(v))>{}(bitsOf(v));
  } else {
    return std::hash<T>{}(v);
  }
}

void appendDebug(std::string& out, const EncodableValue& v);

template <typename T>
void appendNumbers(std::string& out, const std::vector<T>& l) {
  out += '[';
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(l[i]);
  }
  out += ']';
}

// Dispatches on the held type and calls itself for list elements, map keys and map values, so
// nesting prints as {"a": [1, true]}. Byte lists show only their size, as in bytes(32). Strings
// are quoted but not escaped, so the text is for reading, not for parsing back.
void appendDebug(std::string& out, const EncodableValue& v) {
  std::visit(
      [&out](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                             std::is_same_v<T, double>) {
          out += std::to_string(x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += '"';
          out += x;
          out += '"';
        } else if constexpr (std::is_same_v<T, Bytes>) {
          out += "bytes(" + std::to_string(x.size()) + ")";
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          out += '[';
          for (std::size_t i = 0; i < x.size(); ++i) {
            if (i) out += ", ";
            appendDebug(out, x[i]);
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          out += '{';
          bool first = true;
          for (const auto& [key, value] : x) {
            if (!first) out += ", ";
            first = false;
            appendDebug(out, key);
            out += ": ";
            appendDebug(out, value);
          }
          out += '}';
        } else {
          appendNumbers(out, x);
        }
      },
      v.variant());
}

}  // namespace

std::string_view valueTypeName(ValueType type) {
  switch (type) {
    case ValueType::null: return "null";
    case ValueType::boolean: return "bool";
    case ValueType::int32: return "int32";
    case ValueType::int64: return "int64";
    case ValueType::float64: return "float64";
    case ValueType::string: return "string";
    case ValueType::bytes: return "bytes";
    case ValueType::int32List: return "int32 list";
    case ValueType::int64List: return "int64 list";
    case ValueType::float32List: return "float32 list";
    case ValueType::float64List: return "float64 list";
    case ValueType::list: return "list";
    case ValueType::map: return "map";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new enumerator lacks a name.
  return "unknown";
}

// Goes through set(), so a repeated key keeps its first position but takes the last value: {a: 1,
// b: 2, a: 3} becomes {a: 3, b: 2}.
EncodableMap::EncodableMap(std::initializer_list<Entry> entries) {
  _entries.reserve(entries.size());
  for (const Entry& e : entries) set(e.first, e.second);
}

void EncodableMap::set(EncodableValue key, EncodableValue value) {
  for (Entry& e : _entries) {
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  }
  _entries.emplace_back(std::move(key), std::move(value));
}

bool EncodableMap::erase(const EncodableValue& key) {
  for (auto it = _entries.begin(); it != _entries.end(); ++it) {
    if (it->first == key) {
      _entries.erase(it);
      return true;
    }
  }
  return false;
}

// The result points into the entry vector, so adding or erasing an entry can invalidate it.
const EncodableValue* EncodableMap::find(const EncodableValue& key) const {
  for (const Entry& e : _entries) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

// Compares the text directly, without building an EncodableValue for the key; keys that are not
// strings are passed over.
const EncodableValue* EncodableMap::find(std::string_view key) const {
  for (const Entry& e : _entries) {
    const std::string* s = e.first.getIf<std::string>();
    if (s && *s == key) return &e.second;
  }
  return nullptr;
}

// Skips the duplicate scan of set(), which would make building a large map quadratic, so the
// caller must know the key is new. With a duplicate, find() would keep returning the earlier entry
// and erase() would remove only that one.
void EncodableMap::appendUnchecked(EncodableValue key, EncodableValue value) {
  _entries.emplace_back(std::move(key), std::move(value));
}

// Compares position by position, so {a: 1, b: 2} and {b: 2, a: 1} are not equal.
bool operator==(const EncodableMap& a, const EncodableMap& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a._entries[i].first == b._entries[i].first) ||
        !(a._entries[i].second == b._entries[i].second)) {
      return false;
    }
  }
  return true;
}

bool operator==(const EncodableValue& a, const EncodableValue& b) {
  // Values of different types are never equal: int32 5 and int64 5 can stand as two keys in one
  // map. This check also ensures that the std::get below finds the type it asks for.
  if (a._v.index() != b._v.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b._v);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, double>) {
          return bitsOf(x) == bitsOf(y);
        } else if constexpr (std::is_same_v<T, std::vector<float>> ||
                             std::is_same_v<T, std::vector<double>>) {
          return sameElements(x, y);
        } else {
          return x == y;
        }
      },
      a._v);
}

std::size_t EncodableValue::hash() const {
  // Starting from the type index sets apart values with the same content, such as an empty list
  // and an empty map.
  std::size_t seed = _v.index();
  std::visit(
      [&seed](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          mix(seed, x.size());
          for (const EncodableValue& e : x) mix(seed, e.hash());
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          mix(seed, x.size());
          for (const auto& [key, value] : x) {
            mix(seed, key.hash());
            mix(seed, value.hash());
          }
        } else if constexpr (std::is_same_v<T, std::string>) {
          mix(seed, std::hash<std::string_view>{}(x));
        } else if constexpr (std::is_same_v<T, Bytes>) {
          // Views the bytes as characters to hash them as one block instead of mixing them one at
          // a time.
          mix(seed, std::hash<std::string_view>{}(std::string_view(
                        reinterpret_cast<const char*>(x.data()), x.size())));
        } else if constexpr (requires { x.size(); }) {
          mix(seed, x.size());
          for (const auto& e : x) mix(seed, hashScalar(e));
        } else {
          mix(seed, hashScalar(x));
        }
      },
      _v);
  return seed;
}

// Widens an int32, so callers need not care which width arrived. Nothing else is converted: a
// double 5.0, a bool or a numeric string gives nullopt.
std::optional<std::int64_t> EncodableValue::asInteger() const {
  if (const auto* i = getIf<std::int32_t>()) return *i;
  if (const auto* l = getIf<std::int64_t>()) return *l;
  return std::nullopt;
}

// A null pointer means either that this is not a map or that the key is missing; a key present
// with a null value still gives a valid pointer.
const EncodableValue* EncodableValue::find(std::string_view key) const {
  const EncodableMap* m = getIf<EncodableMap>();
  return m ? m->find(key) : nullptr;
}

std::string EncodableValue::debugString() const {
  std::string out;
  appendDebug(out, *this);
  return out;
}

}  // namespace korvel::toolkit::channels
