#pragma once

// StoreCatalogProbe: a catalogue load bounded for screens that must not wait long. It answers
// `loaded` when MyPurch::getPurchases completes (also for an unavailable store or an empty
// catalogue: read MyPurch::catalogFailure for those), `refused` when the query failed, and
// `unresponsive` when the load fails, the token is cancelled, or `kWait` passes. The load
// itself goes on; only the first of the three ends the probe.
//
//   StoreCatalogOutcome outcome = co_await StoreCatalogProbe::load(page._catalogCancel);
//   // here: unresponsive at once (the store plug-in fails the load)

#include <memory>

#include "app/services/store/catalog/store_catalog_cancel.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

enum class StoreCatalogOutcome { loaded, refused, unresponsive };

class StoreCatalogProbe {
 public:
  static constexpr time::Duration kWait = std::chrono::seconds(20);

  // An already cancelled token answers unresponsive (through a pending result).
  static toolkit::async::Future<StoreCatalogOutcome> load(std::shared_ptr<StoreCatalogCancel> cancel = nullptr);
};

}  // namespace korvel::app
