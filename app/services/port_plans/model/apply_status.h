#pragma once

// ApplyStatus: where the protocol ports page stands with a saved plan: nothing pending
// (`idle`), the backend applying it (`applying`), the backend not done within the page's
// patience or reporting the plan inactive (`slow`), or applied (`done`).

namespace korvel::app {

enum class ApplyStatus {
  idle,
  applying,
  slow,
  done,
};

}  // namespace korvel::app
