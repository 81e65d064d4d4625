#include "app/models/pair_entry_notice.h"

namespace korvel::app {

namespace {

PairEntryNotice trialNotice(const CurrentEntry& entry, time::WallTime now, const time::UtcOffsetAt& offset) {
  if (!entry.trial) return PairEntryNotice::trial;
  const std::int64_t days = entry.trial->daysLeft(now, offset);
  if (days <= 0) return PairEntryNotice::trialLastDay;
  if (days <= 3) return PairEntryNotice::trialRemind;
  return PairEntryNotice::trial;
}

}  // namespace

std::string_view memberName(PairEntryNotice notice) {
  switch (notice) {
    case PairEntryNotice::switching: return "switching";
    case PairEntryNotice::provisioning: return "provisioning";
    case PairEntryNotice::trialPending: return "trialPending";
    case PairEntryNotice::trial: return "trial";
    case PairEntryNotice::trialRemind: return "trialRemind";
    case PairEntryNotice::trialLastDay: return "trialLastDay";
    case PairEntryNotice::freeEntry: return "freeEntry";
    case PairEntryNotice::freeSwitching: return "freeSwitching";
    case PairEntryNotice::grace: return "grace";
    case PairEntryNotice::directFallback: return "directFallback";
  }
  return "switching";
}

std::optional<PairEntryNotice> pairEntryNoticeFor(const EntryOptions& options, time::WallTime now,
                                                  const time::UtcOffsetAt& offset) {
  if (options.entrySwitch && options.entrySwitch->state == EntrySwitchState::preparing) {
    return PairEntryNotice::switching;
  }
  if (!options.enabled || !options.currentEntry) return std::nullopt;
  const CurrentEntry& entry = *options.currentEntry;
  switch (entry.state) {
    case EntryState::provisioning: return PairEntryNotice::provisioning;
    case EntryState::trialPending: return PairEntryNotice::trialPending;
    case EntryState::awaitingPayment:
      if (!entry.trial) return std::nullopt;
      return trialNotice(entry, now, offset);
    case EntryState::trial: return trialNotice(entry, now, offset);
    case EntryState::freeSwitching: return PairEntryNotice::freeSwitching;
    case EntryState::grace: return PairEntryNotice::grace;
    case EntryState::freeEntry: return PairEntryNotice::freeEntry;
    case EntryState::directFallback: return PairEntryNotice::directFallback;
    case EntryState::active:
      if (entry.kind == EntryKind::free && !entry.freeForever) return PairEntryNotice::freeEntry;
      return std::nullopt;
    case EntryState::preparing:
    case EntryState::stopped:
    case EntryState::canceled:
    case EntryState::unknown: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace korvel::app
