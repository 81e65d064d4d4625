#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace korvel::toolkit::ui {

// Identity of a widget among its siblings, so that the element tree can tell "the same
// child moved" from "a different child". Keys are compared by value: two keys are equal when
// they have the same dynamic type and equal contents (ValueKey<int>(1) is not ValueKey<long>(1)).
// Keys are shared and immutable: pass them as KeyRef.
class Key {
 public:
  virtual ~Key() = default;

  // Same dynamic type and equal contents.
  bool operator==(const Key& other) const { return typeid(*this) == typeid(other) && equalsSameType(other); }
  std::size_t hash() const;
  virtual std::string describe() const = 0;

 protected:
  Key() = default;
  Key(const Key&) = default;
  Key& operator=(const Key&) = default;

  // `other` has this key's dynamic type.
  virtual bool equalsSameType(const Key& other) const = 0;
  virtual std::size_t hashContents() const = 0;
};

using KeyRef = std::shared_ptr<const Key>;

// Null-aware comparison of shared keys: two absent keys match, an absent and a present one do not.
inline bool keysEqual(const KeyRef& a, const KeyRef& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

// Hash and equality by key value, for unordered containers of KeyRef (null allowed).
struct KeyRefHash {
  std::size_t operator()(const KeyRef& k) const { return k ? k->hash() : 0; }
};
struct KeyRefEqual {
  bool operator()(const KeyRef& a, const KeyRef& b) const { return keysEqual(a, b); }
};

std::ostream& operator<<(std::ostream& out, const Key& k);

// A key compared by a value of type T (needs ==, std::hash and, for describe(), <<).
template <class T>
class ValueKey final : public Key {
 public:
  explicit ValueKey(T value) : _value(std::move(value)) {}
  static KeyRef make(T value) { return std::make_shared<const ValueKey<T>>(std::move(value)); }

  const T& value() const { return _value; }

  std::string describe() const override {
    std::ostringstream out;
    out << "ValueKey(" << _value << ")";
    return out.str();
  }

 protected:
  bool equalsSameType(const Key& other) const override {
    return _value == static_cast<const ValueKey<T>&>(other)._value;
  }
  std::size_t hashContents() const override { return std::hash<T>{}(_value); }

 private:
  T _value;
};

// A key equal only to itself: forces a fresh element whenever it is replaced.
class UniqueKey final : public Key {
 public:
  UniqueKey() = default;
  static KeyRef make() { return std::make_shared<const UniqueKey>(); }
  std::string describe() const override;

 protected:
  bool equalsSameType(const Key& other) const override { return this == &other; }
  std::size_t hashContents() const override { return std::hash<const void*>{}(this); }
};

// A key compared by the identity of an object (the pointer), e.g. a model instance whose
// identity is its shared pointer.
class ObjectKey final : public Key {
 public:
  explicit ObjectKey(std::shared_ptr<const void> object) : _object(std::move(object)) {}
  static KeyRef make(std::shared_ptr<const void> object) {
    return std::make_shared<const ObjectKey>(std::move(object));
  }
  const void* object() const { return _object.get(); }
  std::string describe() const override;

 protected:
  bool equalsSameType(const Key& other) const override {
    return _object.get() == static_cast<const ObjectKey&>(other)._object.get();
  }
  std::size_t hashContents() const override { return std::hash<const void*>{}(_object.get()); }

 private:
  std::shared_ptr<const void> _object;
};

}  // namespace korvel::toolkit::ui
