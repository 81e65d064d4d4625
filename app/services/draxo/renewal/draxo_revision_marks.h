#pragma once

// DraxoRevisionMarks: when each service's profile revision was last checked right after a
// start, so that quick reconnects do not ask the backend every time.
//
//   if (marks.due("svc-1", clock.now(), ClientPollPolicy::revisionAfterStart())) check();
//
// A check is due when the service has no mark, when at least `interval` has passed since
// it, or when the mark lies in the future; a due check moves the mark to now.

#include <map>
#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

class DraxoRevisionMarks {
 public:
  bool due(const std::string& serviceId, time::MonoTime now, time::Duration interval);
  void clear() { _marks.clear(); }

 private:
  std::map<std::string, time::MonoTime> _marks;
};

}  // namespace korvel::app
