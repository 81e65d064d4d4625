#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace korvel::toolkit::async {

// A map keyed by object identity that does not keep its keys alive.
//
// A key is a shared object (std::shared_ptr<K>); the map holds it weakly. Identity is the
// object's ownership (its control block) together with the pointer, so two aliasing pointers
// into one owner are different keys. Once a key object dies its entry is gone for every
// lookup; the value itself is destroyed at the next purge(), which set() and size() run as
// the map grows. Because the map's weak reference keeps a dead key's control block, a new
// object can never take over a dead key's entry, even at the same address.
//
// A value that holds its own key strongly keeps that key alive forever: don't.
// Single-threaded, like the rest of the app's state.
template <class K, class V>
class WeakMap {
 public:
  using KeyPtr = std::shared_ptr<K>;

  // Adds or replaces the entry of `key` (non-null; throws std::invalid_argument otherwise).
  void set(const KeyPtr& key, V value) {
    if (!key) throw std::invalid_argument("WeakMap: null key");
    if (_entries.size() >= _purgeAt) purge();
    _entries.insert_or_assign(Key{key, key.get()}, std::move(value));
  }

  // The value of a live key, or nullptr. Valid until the map changes.
  V* find(const KeyPtr& key) {
    auto it = lookup(key);
    return it == _entries.end() ? nullptr : &it->second;
  }
  const V* find(const KeyPtr& key) const { return const_cast<WeakMap*>(this)->find(key); }

  std::optional<V> get(const KeyPtr& key) const {
    if (const V* v = find(key)) return *v;
    return std::nullopt;
  }
  bool contains(const KeyPtr& key) const { return find(key) != nullptr; }

  // Answers whether there was an entry.
  bool remove(const KeyPtr& key) {
    auto it = lookup(key);
    if (it == _entries.end()) return false;
    _entries.erase(it);
    return true;
  }

  // Entries whose key is alive.
  std::size_t size() {
    purge();
    return _entries.size();
  }
  bool empty() { return size() == 0; }

  // Drops the entries (and values) of dead keys.
  void purge() {
    for (auto it = _entries.begin(); it != _entries.end();) {
      it = it->first.owner.expired() ? _entries.erase(it) : std::next(it);
    }
    _purgeAt = std::max<std::size_t>(kMinPurge, _entries.size() * 2);
  }

  void clear() { _entries.clear(); }

 private:
  static constexpr std::size_t kMinPurge = 16;

  struct Key {
    std::weak_ptr<K> owner;
    const void* ptr;
  };
  struct KeyLess {
    using is_transparent = void;
    bool operator()(const Key& a, const Key& b) const {
      if (a.owner.owner_before(b.owner)) return true;
      if (b.owner.owner_before(a.owner)) return false;
      return std::less<const void*>{}(a.ptr, b.ptr);
    }
  };
  using Entries = std::map<Key, V, KeyLess>;

  typename Entries::iterator lookup(const KeyPtr& key) {
    if (!key) return _entries.end();
    // A live shared_ptr shares a control block only with entries of the same owner, and
    // those are alive too, so a hit is never a dead object's entry.
    return _entries.find(Key{key, key.get()});
  }

  Entries _entries;
  std::size_t _purgeAt = kMinPurge;
};

}  // namespace korvel::toolkit::async
