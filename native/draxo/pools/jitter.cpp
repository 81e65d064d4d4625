#include "native/draxo/pools/jitter.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace korvel::core::pools {

time::Duration jittered(time::Duration d, crypto::RandomSource& random) {
  if (d <= time::Duration::zero()) return d;
  const auto span = static_cast<std::uint64_t>(d.count() / 2) + 1;
  std::array<std::uint8_t, 8> bytes{};
  random.fill(bytes);
  std::uint64_t r = 0;
  std::memcpy(&r, bytes.data(), sizeof r);
  // The spans here are a few seconds of nanoseconds, far below 2^64: the modulo's bias is
  // negligible.
  r %= span;
  return d - d / 4 + time::Duration(static_cast<time::Duration::rep>(r));
}

}  // namespace korvel::core::pools
