#include "lib/time/local_time.h"

#include "lib/time/micro_time.h"

#include <ctime>

namespace korvel::time {

std::chrono::seconds processUtcOffset(WallTime at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(at));
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return std::chrono::seconds(0);
  return std::chrono::seconds(local.tm_gmtoff);
}

CivilTime localCivil(WallTime at, const UtcOffsetAt& offset) {
  const std::chrono::seconds shift = offset ? offset(at) : std::chrono::seconds(0);
  return toCivil(toMicroTime(at) + shift);
}

}  // namespace korvel::time
