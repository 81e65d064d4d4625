#pragma once

// What a tap in the Draxo fallback pool card asks DraxoPortPlans to store. The pool's chips
// are DraxoPortPlans::kDefaultFallbackPorts in their order.
//
//   std::optional<DraxoPoolChoice> next = draxoModeTap(true, only22, pool);   // none: no change
//   DraxoPoolChoice next = draxoChipTap(8443, only22, pool);

#include <optional>
#include <vector>

namespace korvel::app {

struct DraxoPoolChoice {
  std::vector<int> ports;
  bool only22 = false;

  friend bool operator==(const DraxoPoolChoice&, const DraxoPoolChoice&) = default;
};

// A tap on the mode selector (`chooseOnly22` for the port-22 segment): none when it names
// the mode in force; port 22 alone, or the active pool (every chip port when it is empty).
std::optional<DraxoPoolChoice> draxoModeTap(bool chooseOnly22, bool only22, const std::vector<int>& pool);

// A tap on a chip: while port 22 alone is in force that port alone; else the chips' ports
// the pool holds with the tapped one toggled (ports outside the chips drop out), and port 22
// alone once none is left.
DraxoPoolChoice draxoChipTap(int port, bool only22, const std::vector<int>& pool);

}  // namespace korvel::app
