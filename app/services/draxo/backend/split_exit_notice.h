#pragma once

// SplitExitNotice: the split exits the backend says are unavailable, per service, for this
// run. The Draxo requests report what their replies carry; listeners (the split pages) hear
// of every change.
//
//   SplitExitNotice::report("svc-1", SplitExitNotice::parseHeader(reply.headers.value(h)));
//   auto id = SplitExitNotice::addListener([] { ... });

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

class SplitExitNotice {
 public:
  // The comma-separated items, trimmed, kept when they match ^[1-9][0-9]{0,17}$, each once,
  // sorted as texts ("10" before "9"); an empty list without a header.
  static std::vector<std::string> parseHeader(const std::optional<std::string>& header);
  // The same cleaning of a list's items (numbers written as text); empty for a non-list.
  static std::vector<std::string> parseField(const json::Json& value);
  // The service's unavailable exits; an empty list removes the service. Listeners run only
  // when the list changed.
  static void report(const std::string& serviceId, std::vector<std::string> exitIds);
  static const std::map<std::string, std::vector<std::string>>& unavailable();

  static std::size_t addListener(std::function<void()> listener);
  static void removeListener(std::size_t id);
  // Forgets every report and listener (a new world in tests).
  static void reset();
};

}  // namespace korvel::app
