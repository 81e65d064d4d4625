#pragma once

// A set of operation ids that holds at most `capacity` of them and forgets the oldest one
// first. The registry remembers every admitted and every drained id of the process; ids
// come from outside, so an unbounded set would grow with every start for the life of the
// process. Not thread-safe: its owner's lock guards it.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace korvel::core::lifecycle {

class BoundedIDSet {
 public:
  explicit BoundedIDSet(std::size_t capacity) : _capacity(capacity) {}

  bool contains(std::string_view id) const { return _ids.count(std::string(id)) > 0; }
  // Adds the id (nothing when present), forgetting the oldest when full.
  void add(std::string id);
  std::size_t size() const { return _ids.size(); }

 private:
  std::size_t _capacity;
  std::unordered_set<std::string> _ids;
  std::deque<std::string> _order;
};

}  // namespace korvel::core::lifecycle
