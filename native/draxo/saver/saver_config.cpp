#include "native/draxo/saver/saver_config.h"

#include <algorithm>
#include <cstdlib>

#include "lib/text/number_text.h"

namespace korvel::core::saver {

time::Duration checkPeriod(time::Duration parkAfter) {
  const time::Duration quarter = parkAfter / 4;
  return std::clamp<time::Duration>(quarter, std::chrono::milliseconds(1), std::chrono::seconds(15));
}

SaverConfig saverConfigFor(std::optional<std::string_view> parkAfterMs) {
  SaverConfig cfg;
  if (parkAfterMs) {
    const std::optional<std::uint64_t> ms = text::wholeNumber(*parkAfterMs);
    if (ms && *ms >= 1 && *ms <= kMaxParkAfterMs) cfg.parkAfter = std::chrono::milliseconds(*ms);
  }
  cfg.check = checkPeriod(cfg.parkAfter);
  return cfg;
}

SaverConfig currentSaverConfig() {
  const char* value = std::getenv(kParkAfterSetting);
  return saverConfigFor(value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace korvel::core::saver
