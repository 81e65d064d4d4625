#include "native/draxo/saver/saver_config.h"

#include <algorithm>

namespace korvel::core::saver {

time::Duration checkPeriod(time::Duration parkAfter) {
  const time::Duration quarter = parkAfter / 4;
  return std::clamp<time::Duration>(quarter, std::chrono::milliseconds(1), std::chrono::seconds(15));
}

SaverConfig currentSaverConfig() {
  SaverConfig cfg;
  cfg.check = checkPeriod(cfg.parkAfter);
  return cfg;
}

}  // namespace korvel::core::saver
