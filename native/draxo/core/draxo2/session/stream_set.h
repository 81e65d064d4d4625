#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "native/draxo/core/draxo2/session/stream2.h"

namespace korvel::core::draxo2 {

// A set of streams kept in stream id order, so every walk over it (the scheduler's service
// order, maintenance, the acknowledgement pass) is the same from run to run. The session
// mutex guards the sets the session holds.
class streamSet {
 public:
  using map = std::map<std::uint32_t, streamRef>;

  // Adds the stream; true when it was not in the set.
  bool add(const streamRef& st) { return st && m.emplace(st->id, st).second; }
  // Removes the stream; true when it was in the set.
  bool remove(const stream& st) { return m.erase(st.id) > 0; }
  bool remove(const streamRef& st) { return st && remove(*st); }
  bool has(const stream& st) const { return m.count(st.id) > 0; }
  bool has(const streamRef& st) const { return st && has(*st); }
  std::size_t size() const { return m.size(); }
  bool empty() const { return m.empty(); }
  void clear() { m.clear(); }
  // Walks the set in id order; the entries are (id, stream). Do not add or remove while
  // walking; take a copy (snapshot) for that.
  map::const_iterator begin() const { return m.begin(); }
  map::const_iterator end() const { return m.end(); }
  // The streams in id order, for walks that change the set.
  std::vector<streamRef> snapshot() const {
    std::vector<streamRef> out;
    out.reserve(m.size());
    for (const auto& [id, st] : m) out.push_back(st);
    return out;
  }

 private:
  map m;
};

}  // namespace korvel::core::draxo2
