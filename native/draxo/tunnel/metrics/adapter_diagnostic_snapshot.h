#pragma once

// The "adapter_diagnostics" object of the tunnel metrics: what the packet path had to
// refuse, drop or give up, copied counter by counter at the moment of the request (no
// consistent cut: each value is exact at its own reading). The keys are the member names
// as they stand, unlike the snake-case keys of the rest of the metrics.

#include "lib/json/json.h"
#include "native/draxo/budget/adapter_budget.h"
#include "native/draxo/tunnel/metrics/adapter_diagnostics.h"
#include "native/draxo/tunnel/forward/flow_slots.h"

#include <cstdint>

namespace korvel::core::tunnel {

struct AdapterDiagnosticSnapshot {
  std::uint64_t DNSCapacityRefused = 0;
  std::uint64_t DNSTimedOut = 0;
  std::uint64_t DNSDialFailed = 0;
  std::uint64_t DNSHedged = 0;
  std::uint64_t DNSHedgeWon = 0;
  std::uint64_t DatagramLimit = 0;
  // The adapter budget's refusals, one row per budget reason (all zero without a budget).
  budget::BudgetDenialStats Budget{};
  std::uint64_t SlotFull = 0;
  std::uint64_t SlotCanceled = 0;
  std::uint64_t SlotDeadline = 0;
  std::uint64_t UDPStagingDropped = 0;
  std::uint64_t UDPIngressWriteFailed = 0;
  std::uint64_t UDPEgressWriteFailed = 0;
  std::uint64_t UDPCanceled = 0;
  std::uint64_t PacketWriteFailed = 0;
  std::uint64_t OutputOversizeDropped = 0;

  // The members above in this order; "Budget" is a list of eight objects with "Capacity",
  // "Canceled", "Deadline", "Closed", "Waits" and "Waiting".
  json::Json toJson() const;
};

// Reads the counters in the order above, then the budget's rows (under the budget's lock)
// when there is a budget.
AdapterDiagnosticSnapshot adapterDiagnosticSnapshot(const AdapterDiagnostics& counters, const FlowSlots& slots,
                                                    const budget::AdapterBudget* budget);

}  // namespace korvel::core::tunnel
