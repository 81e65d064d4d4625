#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {

// What handling one received frame leaves to do once the session's mutex is released:
// control frames to queue, flows to reset with ProtocolError, flows to take out of the table.
struct Session::handled {
  std::vector<std::pair<Frame, std::shared_ptr<Flow>>> controls;
  std::vector<std::shared_ptr<Flow>> resets;
  std::vector<std::shared_ptr<Flow>> removals;
};

}  // namespace korvel::core::draxo
