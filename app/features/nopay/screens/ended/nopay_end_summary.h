#pragma once

// NopayEndSummary: what an ended page says about a finished test drive, the same on flow A's
// page and on the flow B/C page: the price line under the keep button, the week's trial line
// (no trial line, no week's offer), the summary card's lines and the main text.
//
//   NopayEndSummary s = nopayEndSummary(texts, engine->view(), end, {.flowC = true});
//   if (s.trialLine) showWeekOffer(*s.trialLine);

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checks/nopay_check_category.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

struct NopayEndSummaryOptions {
  // The flow B/C page in flow C: the short pair price line, and the measured speed among the
  // checked lines.
  bool flowC = false;
};

struct NopayEndSummary {
  std::optional<std::string> keepLine;
  std::optional<std::string> trialLine;
  std::vector<std::string> checked;
  std::string mainText;
};

// The categories whose checks passed, in the chips' order, without the home-country check.
std::vector<NopayCheckCategory> nopayOpenedCategories(const NopayHomeView& view);

NopayEndSummary nopayEndSummary(const toolkit::l10n::Localizations& texts, const NopayHomeView& view,
                                const NopayEndInfo& end, NopayEndSummaryOptions options = {});

}  // namespace korvel::app
