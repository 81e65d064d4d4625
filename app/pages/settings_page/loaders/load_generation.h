#pragma once

// LoadGeneration: what a load of the settings page notes when it starts (its number among
// the loads of its kind and the account revision), so that only the newest load for the
// current account writes its result.
//
//   const LoadGeneration load = LoadGeneration::begin(_giftAccessLoads, revision);
//   ... co_await ...
//   if (!load.isCurrent(_giftAccessLoads, MyAPI::accountRevision().value())) co_return;

namespace korvel::app {

struct LoadGeneration {
  int load = 0;
  int accountRevision = 0;

  // Counts the new load in `loads`.
  static LoadGeneration begin(int& loads, int accountRevision) { return {++loads, accountRevision}; }
  // No newer load started and the account revision is still the one at the start.
  bool isCurrent(int loads, int currentAccountRevision) const {
    return load == loads && accountRevision == currentAccountRevision;
  }
};

}  // namespace korvel::app
