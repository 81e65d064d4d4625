#pragma once

#include <cstddef>
#include <vector>

#include "native/draxo/core/draxo2/session/out_frame.h"

namespace korvel::core::draxo2 {

// A first-in first-out list of queued frames with a head index, so a pop costs no move of
// the rest. The consumed front is reclaimed when the list empties, or, past 255 consumed
// slots, once at least half of the list is consumed.
struct frameFIFO {
  std::vector<outFrame> f;
  std::size_t h = 0;

  std::size_t len() const { return f.size() - h; }
  bool empty() const { return len() == 0; }
  void push(outFrame fr) { f.push_back(std::move(fr)); }
  // Takes the head (the list must not be empty) and clears its slot.
  outFrame pop();
  // Frames from the head on, for walking the queue in place.
  outFrame* begin() { return f.data() + h; }
  outFrame* end() { return f.data() + f.size(); }
  void reset();
};

}  // namespace korvel::core::draxo2
