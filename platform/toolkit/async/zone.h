#pragma once

// Zones: task-local context values.
//
// A Zone is an immutable set of values under typed keys. Each thread has a current zone
// (the empty root zone unless work runs inside another). Everything started inside a zone
// runs inside it again later: posts and delayed posts, timers, fd watches, Future
// callbacks, coroutine tasks and the resumption of every co_await. The app uses this for
// diagnostic attempt ids and for marking whose work is running (e.g. the reconnect hold's
// owner passing its own request gate).
//
//   inline const ZoneKey<std::string> kAttemptId{"attemptId"};
//   Zone::run(ZoneValues().set(kAttemptId, id), [] { startConnect(); });
//   const std::string* id = Zone::current().get(kAttemptId);   // nullptr outside
//   Zone z = Zone::current().fork(ZoneValues().set(kOther, 1)); z.run(fn);
//
// Keys compare by identity: declare each key once (a namespace-scope `inline const`).
// A forked zone sees its parent's values; a value set again in the child shadows it.
// Zones are cheap to copy (one shared pointer) and safe to read from any thread.

#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvel::toolkit::async {

// A typed key for a zone value. Must outlive every zone holding a value under it.
template <class T>
class ZoneKey {
 public:
  explicit ZoneKey(std::string name) : _name(std::move(name)) {}
  ZoneKey(const ZoneKey&) = delete;
  ZoneKey& operator=(const ZoneKey&) = delete;

  const std::string& name() const { return _name; }

 private:
  std::string _name;
};

// Values to add when forking a zone.
class ZoneValues {
 public:
  template <class T, class V>
  ZoneValues& set(const ZoneKey<T>& key, V&& value) & {
    _entries.push_back({&key, std::any(T(std::forward<V>(value)))});
    return *this;
  }
  template <class T, class V>
  ZoneValues&& set(const ZoneKey<T>& key, V&& value) && {
    return std::move(set(key, std::forward<V>(value)));
  }

 private:
  friend class Zone;
  struct Entry {
    const void* key;
    std::any value;
  };
  std::vector<Entry> _entries;
};

class Zone {
 public:
  // The root zone: no values.
  Zone() = default;

  // The zone of the work running on this thread.
  static Zone current();

  // A child of this zone with `values` added.
  Zone fork(ZoneValues values) const;

  // Runs fn inside this zone on the calling thread and answers what fn answers; the
  // previous zone is back afterwards, also when fn throws.
  template <class F>
  decltype(auto) run(F&& fn) const {
    Enter enter(*this);
    return std::forward<F>(fn)();
  }

  // Runs fn in a fork of the current zone with `values` added.
  template <class F>
  static decltype(auto) run(ZoneValues values, F&& fn) {
    return current().fork(std::move(values)).run(std::forward<F>(fn));
  }

  // The value under key in this zone or its ancestors, or nullptr.
  template <class T>
  const T* get(const ZoneKey<T>& key) const {
    const std::any* found = find(&key);
    return found != nullptr ? std::any_cast<T>(found) : nullptr;
  }

  bool isRoot() const { return _node == nullptr; }
  // Whether `ancestor` is this zone or one of the zones it was forked from.
  bool isInside(const Zone& ancestor) const;

  // Same zone (identity, not equal values).
  friend bool operator==(const Zone& a, const Zone& b) { return a._node == b._node; }

 private:
  struct Node;
  explicit Zone(std::shared_ptr<const Node> node) : _node(std::move(node)) {}

  // Makes a zone current for its lifetime.
  class Enter {
   public:
    explicit Enter(const Zone& zone);
    ~Enter();
    Enter(const Enter&) = delete;
    Enter& operator=(const Enter&) = delete;

   private:
    std::shared_ptr<const Node> _previous;
  };

  const std::any* find(const void* key) const;

  std::shared_ptr<const Node> _node;
};

}  // namespace korvel::toolkit::async
