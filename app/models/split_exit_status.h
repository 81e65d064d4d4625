#pragma once

// SplitExitStatus: a split exit of the service that is down, under the service's
// "split_exit": the entry service, the exit it was routed through and whether that exit
// also carried the rest of the traffic.
//
//   std::optional<SplitExitStatus> down = SplitExitStatus::fromJson(service["split_exit"]);

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class SplitExitStatus {
 public:
  // None unless the value is an object whose "state" is "down" and whose "entry", in its
  // text form (a number as its digits), is not blank; "entry" and "via" are kept trimmed, an
  // empty "via" is the entry, and "others_exit" is true only for a JSON true.
  static std::optional<SplitExitStatus> fromJson(const json::Json& value);
  // {"state": "down", "entry", "via"}, and "others_exit": true when set.
  json::Json toJson() const;

  const std::string& entry() const { return _entry; }
  // The service whose split sends traffic to this exit: the entry unless the backend named
  // another.
  const std::string& via() const { return _via; }
  bool othersExit() const { return _othersExit; }

  friend bool operator==(const SplitExitStatus&, const SplitExitStatus&) = default;

 private:
  SplitExitStatus() = default;

  std::string _entry;
  std::string _via;
  bool _othersExit = false;
};

}  // namespace korvel::app
