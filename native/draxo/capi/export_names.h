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

}  // namespace korvel::core::capi
