#pragma once

// PairSelectionSettings: the settings of the pair selection migration
// (PairSelectionMigration). The program reads them once from its environment, falling back
// to the built-in values; tests set their own.
//
//   PairSelectionSettings::configure({.foldedRowSince = time::fromUnixMillis(0)});
//   std::int64_t since = PairSelectionSettings::current().foldedRowSinceMs();

#include <cstdint>

#include "lib/time/clock.h"

namespace korvel::app {

struct PairSelectionSettings {
  // ISO-8601 text with a zone, e.g. "2026-11-15T08:18:25Z".
  static constexpr const char* kFoldedRowSinceVariable = "KORVEL_PAIR_FOLDED_ROW_SINCE";
  // 2026-11-15 08:18:25 UTC.
  static constexpr std::int64_t kFoldedRowSinceMs = 1794730705000;

  // The release from which an exit and its automatic entry are shown as one row (the
  // exit's). Only a selection made on the entry from then on is moved to the exit: an entry
  // connected before it was connected while it still had a row of its own, so the user chose
  // it on purpose and the selection stays. Such a pair is still looked at once, and its exit
  // is then never looked at again.
  time::WallTime foldedRowSince = time::fromUnixMillis(kFoldedRowSinceMs);

  std::int64_t foldedRowSinceMs() const { return time::toUnixMillis(foldedRowSince); }

  // The built-in values with the environment's readable values over them.
  static PairSelectionSettings fromEnvironment();
  // The settings in force: the configured ones, else fromEnvironment() read once.
  static const PairSelectionSettings& current();
  static void configure(PairSelectionSettings settings);
  // Back to fromEnvironment() at the next current().
  static void reset();
};

}  // namespace korvel::app
