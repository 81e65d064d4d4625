#include "native/draxo/core/draxo2/session/dedup_window.h"

namespace korvel::core::draxo2 {
namespace {

constexpr std::uint32_t kWords = 16;
// Word numbers (n / 64) run over 2^26 values; their differences are taken modulo that.
constexpr std::uint32_t kWordMask = (std::uint32_t{1} << 26) - 1;

std::uint32_t wordOf(std::uint32_t n) { return (n >> 6) % kWords; }
std::uint64_t bitOf(std::uint32_t n) { return std::uint64_t{1} << (n & 63); }

}  // namespace

bool dedupWin::seen(std::uint32_t n) {
  if (!init) {
    init = true;
    max = n;
    bits.fill(0);
    bits[wordOf(n)] = bitOf(n);
    return false;
  }
  const std::uint32_t ahead = n - max;  // modulo 2^32
  if (ahead != 0 && ahead < (std::uint32_t{1} << 31)) {
    if (ahead >= span) {
      bits.fill(0);
    } else {
      // Clear the words after max's up to and including n's: at most 16 of them.
      const std::uint32_t steps = ((n >> 6) - (max >> 6)) & kWordMask;
      for (std::uint32_t k = 1; k <= steps && k <= kWords; ++k) bits[((max >> 6) + k) % kWords] = 0;
    }
    max = n;
  } else if (max - n >= tooOld) {
    return true;
  }
  std::uint64_t& word = bits[wordOf(n)];
  if (word & bitOf(n)) return true;
  word |= bitOf(n);
  return false;
}

}  // namespace korvel::core::draxo2
