#pragma once

// PairSelectionMigration: moves the paired-entry selection of older versions to its current
// form. There is nothing to move yet: the one load completes at once, no id is redirected and
// no selection is migrated.

#include <string>

#include "app/models/active_service.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PairSelectionMigration {
 public:
  static toolkit::async::Future<void> load() {
    static const toolkit::async::Future<void> loaded = toolkit::async::makeReadyFuture();
    return loaded;
  }
  // The exit id that stands for an entry whose pair was migrated; otherwise the id itself.
  static std::string redirect(const std::string& id) { return id; }
  // The exit service to select in place of the entry `selectedId`; none when nothing moves.
  static ActiveServicePtr migrate(const ActiveServiceList& /*services*/, const std::string& /*selectedId*/) {
    return nullptr;
  }
};

}  // namespace korvel::app
