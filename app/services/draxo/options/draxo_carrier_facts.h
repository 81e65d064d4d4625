#pragma once

// The carrier pool and protocol of the running tunnel, read back from the core's diagnostic
// lines for the settings' Draxo diagnostics sheet.
//
//   DraxoCarrierFacts facts = draxoCarrierFactsFromJournal(lines);   // oldest line first
//   facts.pool      // "DRAXO/1+2 hybrid 2 carriers"
//   facts.protocol  // "DRAXO/2"
//
// Lines are walked from the newest: "protocol DRAXO/1..." or "protocol DRAXO/2..." (up to a
// comma) gives the protocol; "pool DRAXO/1+2 ..." or "pool DRAXO/2 ..." (up to ", dropped"
// or the end) gives the pool and, when no protocol line came first, the protocol
// "DRAXO/1+2" or "DRAXO/2". The walk stops after a line holding "carrier ready" or once
// both are known. Only the first kMaxLineChars of a line are looked at.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

struct DraxoCarrierFacts {
  std::optional<std::string> pool;
  std::optional<std::string> protocol;
};

inline constexpr std::size_t kMaxJournalLineChars = 1024;

DraxoCarrierFacts draxoCarrierFactsFromJournal(const std::vector<std::string>& lines);

}  // namespace korvel::app
