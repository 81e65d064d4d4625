#pragma once

// PortRefusal: why a typed port cannot be used. `outOfRange`: the first port is below 1 or
// the range would end above 65535; `ssh`: the range covers 22 on a TCP slot; `dns`: it
// covers 53; `system`: a port below 1024 outside the few allowed ones, a port kept for a
// service the plan does not show, or a slot of a protocol the service does not offer.

namespace korvel::app {

enum class PortRefusal {
  outOfRange,
  ssh,
  dns,
  system,
};

}  // namespace korvel::app
