#include "platform/toolkit/async/random_source.h"

#include <limits>
#include <stdexcept>

namespace korvel::toolkit::async {

namespace {

std::uint64_t osSeed() {
  std::random_device device;
  // random_device yields 32 bits a call.
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

}  // namespace

std::int64_t EngineRandomSource::nextInt(std::int64_t bound) {
  if (bound <= 0) throw std::invalid_argument("RandomSource::nextInt: bound must be positive");
  const auto range = static_cast<std::uint64_t>(bound);
  // Rejects the top partial block of the 64-bit range so every result is equally likely.
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                              (std::numeric_limits<std::uint64_t>::max() % range + 1) % range;
  std::uint64_t draw;
  do {
    draw = _engine();
  } while (draw > limit);
  return static_cast<std::int64_t>(draw % range);
}

double EngineRandomSource::nextDouble() {
  // The top 53 bits fill a double's mantissa exactly.
  return static_cast<double>(_engine() >> 11) * 0x1.0p-53;
}

bool EngineRandomSource::nextBool() { return (_engine() >> 63) != 0; }

SystemRandomSource::SystemRandomSource() : EngineRandomSource(osSeed()) {}

}  // namespace korvel::toolkit::async
