#pragma once

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The start-up load of the preferences, with repair. Loads through the facility within
// 3 s; when that fails, moves the main file aside as a corrupt copy and loads again. The
// note it answers goes into the start-up's boot report:
//   none                                  loaded (or still loading after 3 s)
//   "prefs_restored_from_backup: <why>"   a backup was restored
//   "prefs_reset: <type>"                 the file was moved aside; preferences start empty
//   "prefs_reset_failed: <type>"          the second load failed too
//   "prefs_unreadable_no_file: <type>"    the load failed with no main file to move
//   "prefs_repair_failed: <type>"         the repair itself failed (folder, rename)
// where <type> names the failure's type.
class PrefsRepair {
 public:
  static toolkit::async::Future<std::optional<std::string>> ensureReadable();
  // The note of the last run, cleared when a run starts.
  static const std::optional<std::string>& lastRepairNote();
};

}  // namespace korvel::app
