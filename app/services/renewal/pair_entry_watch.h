#pragma once

// PairEntryWatch: which of the account's services may have a paired entry city, and the entry
// options loaded for them. No service offers a paired entry yet, so a check finds nothing to
// load and the watch never changes.
//
//   PairEntryWatch::instance().check(services);   // after each change of the services list

#include "app/models/active_service.h"
#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

class PairEntryWatch : public toolkit::async::ChangeNotifier {
 public:
  static PairEntryWatch& instance() {
    static PairEntryWatch* watch = new PairEntryWatch();
    return *watch;
  }
  void check(const ActiveServiceList& /*services*/) {}

 private:
  PairEntryWatch() = default;
};

}  // namespace korvel::app
