#include "native/draxo/core/draxo2/session/frame_fifo.h"

#include <algorithm>
#include <iterator>

namespace korvel::core::draxo2 {

// The consumed front is reclaimed once this many slots have been popped and at least half
// of the list is consumed, so a long-lived queue neither grows without bound nor moves its
// frames on every pop.
constexpr std::size_t compactAfter = 255;

outFrame frameFIFO::pop() {
  outFrame head = std::move(f[h]);
  f[h] = outFrame{};  // drop the slot's references (payload, chunk) at once
  ++h;
  if (h == f.size()) {
    reset();
  } else if (h > compactAfter && h * 2 >= f.size()) {
    f.erase(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(h));
    h = 0;
  }
  return head;
}

void frameFIFO::reset() {
  f.clear();
  h = 0;
}

}  // namespace korvel::core::draxo2
