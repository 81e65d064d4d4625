#pragma once

// The ports a carrier dial may fall back to: a default list, or a custom one set from a
// comma-separated text or from the "carrier_ports" member of the start options. Both are
// process-wide and steer every later start.

#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::ports {

// The default fallback ports, in their order.
const std::vector<std::string>& carrierFallbackPorts();

// Sets the custom list from "443, 8443", "only22" (the same as "22"), or clears it with an
// empty text, "auto" or "multi". Items that are no canonical decimal port 1..65535 are
// dropped, as are repeats; "22" is appended when missing. A text with no usable item
// clears the list.
void SetCarrierFallbackPorts(std::string_view text);

// Applies the "carrier_ports" member (an array of port texts) of a start-options text. An
// empty text, one that is no JSON object, or one without the member (or with null) changes
// nothing; an empty array clears the custom list.
void applyGrantCarrierPorts(std::string_view startOptions);

struct ActivePorts {
  std::vector<std::string> ports;
  // The custom list is exactly ["22"]: every dial uses port 22 alone.
  bool only22 = false;
};

// The custom list when one is set, else the default list.
ActivePorts activeCarrierPorts();

}  // namespace korvel::core::ports
