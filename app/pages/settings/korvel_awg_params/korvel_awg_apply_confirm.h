#pragma once

// Waiting for the server to apply sent obfuscation parameters: the backend is read up to
// `polls` times, `pause` apart on the executor's clock (no pause after the last read), until
// it reports the sent numbers as applied and active. Reads that fail are skipped. Once it
// has been seen applying, a read with the sent numbers that is no longer applying but not
// active ends the wait at once: the server finished and does not use them.
//
//   std::optional<KorvelAWGParams> applied =
//       co_await confirmAWGApplied({.load = load, .serviceId = id, .sent = values, .polls = 60,
//                                   .pause = 3s, .stillWanted = [weak] { return !weak.expired(); }});
//
// None when the server never confirmed, reported the numbers inactive, or stillWanted
// answered false after a read or a pause (the caller has gone; nothing more is read).

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/models/korvel_awg_params.h"
#include "app/pages/settings/korvel_awg_params/korvel_awg_params_section.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct AWGApplyWait {
  KorvelAWGParamsLoad load;
  std::string serviceId;
  KorvelAWGParams sent;
  int polls = 60;
  std::chrono::milliseconds pause = std::chrono::seconds(3);
  std::function<bool()> stillWanted;
};

toolkit::async::Task<std::optional<KorvelAWGParams>> confirmAWGApplied(AWGApplyWait wait);

}  // namespace korvel::app
