/*
 * Formats a statistics snapshot as one line of text: carriers up against a target, a part for each
 * carrier, then the totals. The parts are appended in turn to one string through a printf-style
 * helper. The duplicate share is computed here too, but the snapshot code calls it and the line
 * prints the stored result.
 */
#include <cstdarg>
#include <cstdio>

#include "native/draxo/core/draxo2/session/stats2.h"

namespace korvel::core::draxo2 {

namespace {

// Appends one printf-formatted part of the line.
__attribute__((format(printf, 2, 3))) void appendf(std::string& out, const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  if (n > 0) {
    const std::size_t at = out.size();
    // The extra byte takes the terminating NUL that vsnprintf writes; the last resize drops it
    // again.
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, fmt, again);
    out.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
}

bool down(const CarrierStats& c) { return c.state == "stalled" || c.state == "dead"; }

double seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

}  // namespace

// 800 gives 800k and 12500 gives 12.5M; the switch comes at 1000, shown as 1.0M.
std::string rateText(std::int64_t kbps) {
  std::string out;
  if (kbps < 1000) {
    appendf(out, "%lldk", static_cast<long long>(kbps));
  } else {
    appendf(out, "%.1fM", static_cast<double>(kbps) / 1000.0);
  }
  return out;
}

double hedgedPercent(std::uint64_t dupBytes, std::uint64_t bytesOut, std::uint64_t bytesIn) {
  const double moved = static_cast<double>(bytesOut) + static_cast<double>(bytesIn);
  // With nothing moved the division would be 0/0, which is NaN. Otherwise 1000 duplicate bytes in
  // 250000 moved give 0.4.
  if (moved == 0) return 0;
  return 100.0 * static_cast<double>(dupBytes) / moved;
}

std::string Stats::Summary(int target) const {
  int up = 0;
  for (const auto& c : Carriers) {
    // A carrier with a role never raises the count. A draining one is not counted either, but
    // still gets its part below.
    if (!down(c) && !c.draining && c.role.empty()) ++up;
  }
  std::string out;
  appendf(out, "DRAXO/2 %d/%d", up, target);
  for (const auto& c : Carriers) {
    const bool stalled = c.state == "stalled";
    if (c.role.empty()) {
      if (stalled) {
        appendf(out, " c%u=stalled(%.1fs)", c.id, seconds(c.stalled_ms));
      } else {
        appendf(out, " c%u=%s/%lldms/%s", c.id, c.state.c_str(), static_cast<long long>(c.srtt_ms),
                rateText(c.rate_kbps).c_str());
      }
    } else if (c.role == "standby" && !stalled) {
      out += " sb=held";
    } else if (stalled) {
      appendf(out, " sb=stalled(%.1fs)", seconds(c.stalled_ms));
    } else {
      appendf(out, " sb=active/%lldms", static_cast<long long>(c.srtt_ms));
    }
  }
  // The last number adds two counters: 9 hedged chunks and 3 duplicate datagrams print as 12.
  appendf(out, " flows=%lld/%lld rtx=%llu resumes=%llu dup=%.1f%%/%llu", static_cast<long long>(Streams),
          static_cast<long long>(Assocs), static_cast<unsigned long long>(Retransmits),
          static_cast<unsigned long long>(Resumes), HedgedPct,
          static_cast<unsigned long long>(HedgedChunks + DupDatagrams));
  if (StandbyFires != 0 || Blackouts != 0) {
    appendf(out, " blackouts=%llu fires=%llu", static_cast<unsigned long long>(Blackouts),
            static_cast<unsigned long long>(StandbyFires));
  }
  return out;
}

}  // namespace korvel::core::draxo2
