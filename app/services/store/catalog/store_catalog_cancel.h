#pragma once

// StoreCatalogCancel: the cancel token a screen hands to a bounded store catalogue load. The
// load refuses to start when `cancelled` is already set, adds its own abort to `callbacks`
// while it runs and removes it when it finishes; cancel() sets `cancelled` and calls every
// callback registered at that moment once, in order, from a copy of the list (a callback that
// removes itself or adds another does not change that pass).
//
//   auto cancel = std::make_shared<StoreCatalogCancel>();
//   ... probe.load(cancel) ...
//   cancel->cancel();   // the page went away

#include <functional>
#include <vector>

namespace korvel::app {

struct StoreCatalogCancel {
  bool cancelled = false;
  std::vector<std::function<void()>> callbacks;

  void cancel() {
    cancelled = true;
    const std::vector<std::function<void()>> pass = callbacks;
    for (const std::function<void()>& callback : pass) {
      if (callback) callback();
    }
  }
};

}  // namespace korvel::app
