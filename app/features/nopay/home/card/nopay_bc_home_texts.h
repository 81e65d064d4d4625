#pragma once

// The home page's wording of flows B and C: the start row's title and caption, flow C's offer
// caption, and the trial row's tail while flow B is paused. Each is none in flow A.
//
//   nopayBcStartTitle(view)     // flow C: "nopay.a2c.c_start_title" translated
//   nopayBcRowTail(view)        // flow B, running, paused: "nopay.a2c.b8_row_paused"

#include <optional>
#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The flow the view's screens follow: the B/C view's, else the home view's.
NopayFlow nopayHomeFlowOf(const NopayHomeView& view);

std::optional<std::string> nopayBcStartTitle(const NopayHomeView& view, const toolkit::l10n::Localizations& texts);
std::optional<std::string> nopayBcStartCaption(const NopayHomeView& view, const toolkit::l10n::Localizations& texts);
// Flow C's offer caption, with the first stage's and the second stage's minutes (the home
// view's minutes and 25 without a B/C view).
std::string nopayCStartCaption(const NopayHomeView& view, const toolkit::l10n::Localizations& texts);
std::optional<std::string> nopayBcRowTail(const NopayHomeView& view, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
