#pragma once

// The names of the core's 21 C exports, in the order of the interface table.

#include <array>
#include <string_view>

namespace korvel::core::capi {

inline constexpr std::array<std::string_view, 21> kExportNames = {
    "DraxoPrepareStart", "DraxoPrepareStartWithBlockNotice", "DraxoStartPrepared", "DraxoStopOwned",
    "DraxoRenewOwned",   "DraxoBlockNotice",                 "DraxoState",         "DraxoIsRunning",
    "DraxoStatus",       "DraxoQualityMetrics",              "DraxoDiagnostics",   "DraxoClearDiagnostics",
    "DraxoBlockedEvents", "DraxoClearBlockedEvents",         "DraxoSetAppRoutes",  "DraxoAppRoutesStatus",
    "DraxoSetFeatures",  "DraxoStart",                       "DraxoRenew",         "DraxoStop",
    "DraxoFreeString",
};

// The exports of a tunnel's move (the adapter kept for the next start), beside the table: a
// runner finds the move's stop by them and stops as usual in a core without them.
inline constexpr std::array<std::string_view, 2> kMoveExportNames = {"DraxoStopOwnedForMove",
                                                                      "DraxoReleaseHeldAdapter"};

}  // namespace korvel::core::capi
