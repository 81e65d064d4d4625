#pragma once

// How the picking page orders and picks out a route pick's single-exit probe answers: the
// working answers first, then the unanswered, then the failed, each group fastest first (an
// answer without a time counts as 2^30 ms; rows equal on both keep the feed's order). The
// page's short list shows the current exit first, then up to three other working answers.
//
//   std::vector<NopayProbeRow> all = nopaySortedSingles(view);
//   std::vector<NopayProbeRow> few = nopayShownProbes(all, view.exit);
//   nopayPickSeconds(1240, ",")                     // "1,2"
//   nopayProbeTone(row)                             // fast up to 99 ms, then slow

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/events/feed/nopay_pick_view.h"

namespace korvel::app {

// What an answer's time shows as: working within 99 ms, working slower, or no working answer.
enum class NopayProbeTone { fast, slow, muted };

// The rows of kind "single", in the feed's order.
std::vector<NopayProbeRow> nopaySingleRows(const NopayPickView& view);
// The single rows in the page's order.
std::vector<NopayProbeRow> nopaySortedSingles(const NopayPickView& view);
// Of `sorted`: the row whose place is `exit` (the first such), then up to three working rows
// at other places, in their order; so at most four.
std::vector<NopayProbeRow> nopayShownProbes(const std::vector<NopayProbeRow>& sorted,
                                            const std::optional<NopayPlace>& exit);
// Milliseconds as seconds with exactly one decimal (rounded half up; negative counts as 0),
// the decimal point written as `decimalPoint`.
std::string nopayPickSeconds(std::int64_t ms, std::string_view decimalPoint);
NopayProbeTone nopayProbeTone(const NopayProbeRow& row);

}  // namespace korvel::app
