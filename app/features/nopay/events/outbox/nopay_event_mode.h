#pragma once

// NopayEventMode: where the test drive stands, as far as the event outbox cares: it picks
// the delay of a scheduled send (30 s while a trial runs, 5 s otherwise). The controller
// sets it as a test drive is picked, runs and ends.

namespace korvel::app {

enum class NopayEventMode { idle, picking, active };

}  // namespace korvel::app
