#pragma once

// PendingOrderSummary: what the subscription page's pending-order card shows of a reopened
// unpaid order: its invoice, one row per location of the kit chosen now (the country's flag
// code as the catalogue sends it and "country · city"), and the translated lines that describe
// the order's split (empty once the kit was changed).

#include <string>
#include <vector>

namespace korvel::app {

struct PendingOrderLocationRow {
  std::string flag;
  std::string label;

  friend bool operator==(const PendingOrderLocationRow&, const PendingOrderLocationRow&) = default;
};

struct PendingOrderSummary {
  std::string invoiceId;
  std::vector<PendingOrderLocationRow> locationRows;
  std::vector<std::string> splitLines;

  friend bool operator==(const PendingOrderSummary&, const PendingOrderSummary&) = default;
};

}  // namespace korvel::app
