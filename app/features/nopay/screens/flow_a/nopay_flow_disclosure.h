#pragma once

// The properties of the offer's price disclosure as a start records them ("nopay_disclosure_shown"):
// the offer of the live engine at the server-anchored present; none with another engine, without
// an offer, or when the offer discloses nothing. A failed offer load counts as none: the start
// itself meets the same failure and reports it.
//
//   events.disclosureShown(co_await nopayStartDisclosure(engine));

#include <memory>
#include <optional>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<std::optional<json::Json>> nopayStartDisclosure(std::shared_ptr<NopayEngine> engine);

}  // namespace korvel::app
