/*
 * Turns a nanosecond count into log text by splitting off the sign, choosing a unit from the
 * magnitude, and letting fixedPoint do the decimals with integer arithmetic, so no digit is lost
 * to rounding.
 */
#include "lib/time/duration_text.h"

#include <cstdint>

namespace korvel::time {

namespace {

// `value` / 10^digits as decimal text, with the fraction's trailing zeros dropped.
std::string fixedPoint(std::uint64_t value, int digits) {
  std::uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  std::string out = std::to_string(value / scale);
  std::uint64_t frac = value % scale;
  if (frac == 0) return out;
  std::string f = std::to_string(frac);
  // Restores the leading zeros that to_string drops: 1050 with 3 digits leaves 50, which becomes
  // "050" and ends as "1.05", not "1.5".
  f.insert(0, static_cast<std::size_t>(digits) - f.size(), '0');
  while (!f.empty() && f.back() == '0') f.pop_back();
  return out + "." + f;
}

}  // namespace

std::string durationText(Duration d) {
  const std::int64_t n = d.count();
  if (n == 0) return "0s";
  // The magnitude as unsigned, so the most negative value has one too.
  const std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string out = n < 0 ? "-" : "";
  constexpr std::uint64_t us = 1000, ms = 1000 * us, sec = 1000 * ms;
  if (u < us) return out + std::to_string(u) + "ns";
  if (u < ms) return out + fixedPoint(u, 3) + "µs";
  if (u < sec) return out + fixedPoint(u, 6) + "ms";
  const std::uint64_t hours = u / (3600 * sec);
  const std::uint64_t minutes = u / (60 * sec) % 60;
  const std::uint64_t rest = u % (60 * sec);
  if (hours > 0) out += std::to_string(hours) + "h";
  // Once hours are printed, zero minutes are printed too, giving "2h0m5s"; without hours they are
  // left out.
  if (hours > 0 || minutes > 0) out += std::to_string(minutes) + "m";
  return out + fixedPoint(rest, 9) + "s";
}

}  // namespace korvel::time
