/*
 * Narrows a pick's probe rows to the singles, ranks them by group and then by time, and cuts the
 * short list from the ranked result; the last two functions turn a row's time into text and a
 * tone. Nothing is kept between calls. The short list takes rows from the front of its input, so
 * it shows the fastest answers only when given rows that are already sorted.
 */
#include "app/features/nopay/screens/picking/nopay_probe_order.h"

#include <algorithm>

namespace korvel::app {
namespace {

constexpr std::int64_t kNoTime = std::int64_t{1} << 30;
constexpr std::size_t kOtherRows = 3;
constexpr std::int64_t kFastMs = 99;

// Working, unanswered, failed.
int groupOf(const NopayProbeRow& row) {
  if (!row.ok) return 1;
  return *row.ok ? 0 : 2;
}

}  // namespace

std::vector<NopayProbeRow> nopaySingleRows(const NopayPickView& view) {
  std::vector<NopayProbeRow> rows;
  for (const auto& [label, row] : view.probes) {
    if (row.kind == "single") rows.push_back(row);
  }
  return rows;
}

std::vector<NopayProbeRow> nopaySortedSingles(const NopayPickView& view) {
  std::vector<NopayProbeRow> rows = nopaySingleRows(view);
  std::stable_sort(rows.begin(), rows.end(), [](const NopayProbeRow& a, const NopayProbeRow& b) {
    const int ga = groupOf(a);
    const int gb = groupOf(b);
    if (ga != gb) return ga < gb;
    // Within the working group, 300 ms comes before a row without a time.
    return a.ms.value_or(kNoTime) < b.ms.value_or(kNoTime);
  });
  return rows;
}

std::vector<NopayProbeRow> nopayShownProbes(const std::vector<NopayProbeRow>& sorted,
                                            const std::optional<NopayPlace>& exit) {
  std::vector<NopayProbeRow> shown;
  if (exit) {
    const auto current =
        std::find_if(sorted.begin(), sorted.end(), [&](const NopayProbeRow& r) { return r.place == *exit; });
    if (current != sorted.end()) shown.push_back(*current);
  }
  std::size_t others = 0;
  for (const NopayProbeRow& row : sorted) {
    if (others == kOtherRows) break;
    // An unanswered row fails this test just as a failed one does. Skipping by place keeps the
    // exit from appearing twice.
    if (row.ok != true || (exit && row.place == *exit)) continue;
    shown.push_back(row);
    ++others;
  }
  return shown;
}

std::string nopayPickSeconds(std::int64_t ms, std::string_view decimalPoint) {
  // 1250 gives 1300 / 100 = 13 tenths, so "1.3". Without the clamp, -150 would give -1 tenth and
  // print as "0.-1".
  const std::int64_t tenths = (std::max<std::int64_t>(0, ms) + 50) / 100;
  std::string text = std::to_string(tenths / 10);
  text += decimalPoint;
  text += std::to_string(tenths % 10);
  return text;
}

NopayProbeTone nopayProbeTone(const NopayProbeRow& row) {
  if (row.ok != true) return NopayProbeTone::muted;
  // A working row without a time reads as 0 ms here and so is fast, although the sort puts it
  // last.
  return row.ms.value_or(0) <= kFastMs ? NopayProbeTone::fast : NopayProbeTone::slow;
}

}  // namespace korvel::app
