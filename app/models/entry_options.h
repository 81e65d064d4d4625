#pragma once

// EntryOptions: what the backend offers as the paired entry of one exit service, read from
// the entry-options answer: the body itself, or its "data" object when the body has no
// "options" of its own: the offered options (EntryOption), the entry the exit has now
// (CurrentEntry) and an entry switch under way (EntrySwitch).
//
//   std::optional<EntryOptions> options = EntryOptions::fromJson(body);
//   if (options && options->enabled) {
//     const std::optional<EntryOption> preselected = options->option(options->initialKind());
//   }

#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/current_entry.h"
#include "app/models/entry_kind.h"
#include "app/models/entry_option.h"
#include "app/models/entry_switch.h"
#include "lib/json/json.h"

namespace korvel::app {

struct EntryOptions {
  // 0 when the backend named none.
  std::int64_t exitServiceId = 0;
  // Only the literal true.
  bool enabled = false;
  // personal when absent.
  EntryKind defaultKind = EntryKind::personal;
  // The offered options in the backend's order; elements that are not options are left out.
  std::vector<EntryOption> options;
  // The entry the exit has now.
  std::optional<CurrentEntry> currentEntry;
  // An entry switch under way ("switch").
  std::optional<EntrySwitch> entrySwitch;
  // 1 unless the backend's value is a whole number.
  std::int64_t orderContract = 1;

  // The first offered option of the kind, or none.
  std::optional<EntryOption> option(EntryKind kind) const;
  // The kind to preselect: the default kind when its option is available, else the first of
  // shared and free whose option is available, else the default kind.
  EntryKind initialKind() const;

  // None when the body is not an object. The exit's own billing ("exit") is not kept.
  static std::optional<EntryOptions> fromJson(const json::Json& body);
};

}  // namespace korvel::app
