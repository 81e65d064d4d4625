#pragma once

#include "platform/toolkit/channels/bytes.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::toolkit::channels {

class EncodableValue;
class EncodableMap;

using EncodableList = std::vector<EncodableValue>;

// The kinds of value the standard codec carries, one per wire type.
enum class ValueType : std::uint8_t {
  null,
  boolean,
  int32,
  int64,
  float64,
  string,
  bytes,
  int32List,
  int64List,
  float32List,
  float64List,
  list,
  map,
};

// Name of a value type for messages ("int32", "map", ...).
std::string_view valueTypeName(ValueType type);

// A map as the codec carries it: an ordered sequence of key/value pairs. Keys may be of any
// value type; a key occurs at most once. Entries stay in insertion order (setting an existing
// key replaces its value in place), so a map survives an encode/decode round trip entry by
// entry. Look-ups are linear, which suits the small argument maps channels carry.
class EncodableMap {
 public:
  using Entry = std::pair<EncodableValue, EncodableValue>;
  using const_iterator = std::vector<Entry>::const_iterator;

  EncodableMap() = default;
  // Later entries with a key already seen replace the earlier value.
  EncodableMap(std::initializer_list<Entry> entries);

  // Adds key/value at the end, or replaces the value of an existing key in place.
  void set(EncodableValue key, EncodableValue value);
  // Removes the entry of key; answers whether there was one.
  bool erase(const EncodableValue& key);

  const EncodableValue* find(const EncodableValue& key) const;
  const EncodableValue* find(std::string_view key) const;
  const EncodableValue* find(const char* key) const { return find(std::string_view(key)); }
  bool contains(const EncodableValue& key) const { return find(key) != nullptr; }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  bool contains(const char* key) const { return find(key) != nullptr; }

  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;
  const std::vector<Entry>& entries() const { return _entries; }

  void reserve(std::size_t n);

  // Appends without looking for an equal key: for the decoder, which has already proved the
  // key unique. Anyone else uses set().
  void appendUnchecked(EncodableValue key, EncodableValue value);

  friend bool operator==(const EncodableMap& a, const EncodableMap& b);

 private:
  std::vector<Entry> _entries;
};

// One value of the standard codec. int32 and int64 are distinct kinds, and so are a byte
// list and a list of integers, exactly as they travel.
//
// Equality is structural and reflexive: doubles (and float lists) compare by their bit
// pattern, so NaN equals the same NaN and 0.0 differs from -0.0. That is the identity a map
// key needs and the one a round trip preserves.
class EncodableValue {
 public:
  using Variant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double,
                               std::string, Bytes, std::vector<std::int32_t>,
                               std::vector<std::int64_t>, std::vector<float>,
                               std::vector<double>, EncodableList, EncodableMap>;

  EncodableValue() = default;
  EncodableValue(std::nullptr_t) {}
  EncodableValue(bool b) : _v(b) {}
  // Integers of 32 bits and less become int32; wider ones (and unsigned 32-bit) become int64.
  // Unsigned 64-bit values above the int64 range wrap; the codec has no unsigned type.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  EncodableValue(T n) : _v(fromIntegral(n)) {}
  EncodableValue(double d) : _v(d) {}
  EncodableValue(float f) : _v(static_cast<double>(f)) {}
  // Text is a string, never a bool (a pointer would otherwise convert to bool).
  EncodableValue(const char* s) : _v(std::string(s)) {}
  EncodableValue(std::string_view s) : _v(std::string(s)) {}
  EncodableValue(std::string s) : _v(std::move(s)) {}
  EncodableValue(Bytes b) : _v(std::move(b)) {}
  EncodableValue(std::vector<std::int32_t> l) : _v(std::move(l)) {}
  EncodableValue(std::vector<std::int64_t> l) : _v(std::move(l)) {}
  EncodableValue(std::vector<float> l) : _v(std::move(l)) {}
  EncodableValue(std::vector<double> l) : _v(std::move(l)) {}
  EncodableValue(EncodableList l) : _v(std::move(l)) {}
  EncodableValue(EncodableMap m) : _v(std::move(m)) {}

  ValueType type() const { return static_cast<ValueType>(_v.index()); }
  bool isNull() const { return std::holds_alternative<std::monostate>(_v); }

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(_v);
  }
  // The held value; throws std::bad_variant_access when it is of another kind.
  template <typename T>
  const T& get() const {
    return std::get<T>(_v);
  }
  template <typename T>
  T& get() {
    return std::get<T>(_v);
  }
  // The held value, or nullptr when it is of another kind.
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(&_v);
  }
  template <typename T>
  T* getIf() {
    return std::get_if<T>(&_v);
  }

  // Either integer kind, widened; nullopt for anything else.
  std::optional<std::int64_t> asInteger() const;
  // For a map value: the entry of key, or nullptr (also when this is not a map).
  const EncodableValue* find(std::string_view key) const;

  const Variant& variant() const { return _v; }

  friend bool operator==(const EncodableValue& a, const EncodableValue& b);

  // A hash consistent with ==, used to find duplicate map keys.
  std::size_t hash() const;

  // A short readable form for logs and test failures: 7, "text", [1, 2], {"k": true},
  // bytes(3), ... Strings are quoted without escaping.
  std::string debugString() const;

 private:
  template <std::integral T>
  static Variant fromIntegral(T n) {
    if constexpr (std::is_signed_v<T> ? sizeof(T) <= 4 : sizeof(T) < 4) {
      return static_cast<std::int32_t>(n);
    } else {
      return static_cast<std::int64_t>(n);
    }
  }

  Variant _v;
};

// EncodableMap's inline members need EncodableValue complete.
inline std::size_t EncodableMap::size() const { return _entries.size(); }
inline bool EncodableMap::empty() const { return _entries.empty(); }
inline EncodableMap::const_iterator EncodableMap::begin() const { return _entries.begin(); }
inline EncodableMap::const_iterator EncodableMap::end() const { return _entries.end(); }
inline void EncodableMap::reserve(std::size_t n) { _entries.reserve(n); }

}  // namespace korvel::toolkit::channels
