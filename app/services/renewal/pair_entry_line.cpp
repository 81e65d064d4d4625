#include "app/services/renewal/pair_entry_line.h"

namespace korvel::app {

PairEntryCurrent PairEntryCurrent::of(const EntryOptions& options) {
  PairEntryCurrent current;
  if (!options.currentEntry) return current;
  const CurrentEntry& entry = *options.currentEntry;
  current.kind = entry.kind;
  current.paidUntil = entry.paidUntil;
  if (entry.trial) current.trialUntil = entry.trial->until;
  current.speedLimitMbps = entry.speedLimitMbps;
  return current;
}

std::optional<PairEntrySettingsLine> pairEntrySettingsLineFor(const std::optional<EntryOptions>& options) {
  if (!options) return std::nullopt;
  if (options->entrySwitch && options->entrySwitch->state == EntrySwitchState::preparing) {
    return PairEntrySettingsLine::switching;
  }
  if (!options->currentEntry || !options->enabled) return std::nullopt;
  const CurrentEntry& entry = *options->currentEntry;
  if (entry.kind == EntryKind::legacyFree || entry.freeForever) return PairEntrySettingsLine::legacyFree;
  switch (entry.state) {
    case EntryState::trialPending:
    case EntryState::awaitingPayment:
    case EntryState::trial:
      if (entry.trial) return PairEntrySettingsLine::trial;
      return std::nullopt;
    case EntryState::freeSwitching:
    case EntryState::freeEntry: return PairEntrySettingsLine::free;
    case EntryState::active:
      if (entry.kind == EntryKind::free) return PairEntrySettingsLine::free;
      if (entry.kind == EntryKind::personal || entry.kind == EntryKind::shared) return PairEntrySettingsLine::paid;
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace korvel::app
