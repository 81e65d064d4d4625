#pragma once

// ReferralProgramGuide: the referral page's card that explains the programme in the terms of
// the user's own summary: how inviting works, the first-payment rate when there is one, the
// tiers (lowest "min_count" first) with what each needs and pays, the user's own tier marked,
// and the hold and minimum payout. It is collapsed until tapped ("referral-guide"); whether
// it is open is the tile's own state.
//
//   ReferralProgramGuide::create({.summary = summary})

#include <string>
#include <vector>

#include "app/services/checkout/referral/referral_summary.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// One line of the opened guide and how it is set.
struct ReferralGuideLine {
  enum class Look { paragraph, tierName, tierLine, current };
  Look look = Look::paragraph;
  std::string text;
  bool operator==(const ReferralGuideLine&) const = default;
};

// The opened guide's lines, top to bottom.
std::vector<ReferralGuideLine> referralGuideLines(const toolkit::l10n::Localizations& texts,
                                                  const ReferralSummary& summary);

struct ReferralProgramGuideProps {
  toolkit::ui::KeyRef key;
  ReferralSummary summary;
};

class ReferralProgramGuide final
    : public toolkit::ui::PropsWidget<ReferralProgramGuide, toolkit::ui::StatefulWidget, ReferralProgramGuideProps> {
 public:
  static constexpr const char* kKey = "referral-guide";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
