#pragma once

// What the free plan gives, as chips and notes: the facts block that shows the fact chips
// (freeFactChips, texts/free_fact_texts.h) with the speed and period notes, and the fair-use
// line with its link to the terms of use.
//
//   std::vector<std::string> chips = freeFactChips(texts, caps.limits);
//   FreeFactsBlock::create({.limits = caps.limits, .showChips = true})
//   openFreeTerms(context);  // the terms of use in the outside browser

#include <optional>
#include <string>
#include <vector>

#include "app/models/free_tier/free_fact_texts.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The path of the terms of use on the web site for a language: its site prefix ("/cn" for
// Chinese, none for English) and "/terms-of-use".
std::string freeTermsPath(const std::string& languageCode);
// Opens the terms of use for the current language on the selected web site in the outside
// browser. An address that does not open is dropped quietly.
void openFreeTerms(toolkit::ui::BuildContext& context);

struct FreeFairUseLineProps {
  toolkit::ui::KeyRef key;
  std::optional<FreeVpnLimits> limits;
};

// "free_fair_use" (no traffic cap) or "free_fair_use_limited", then the underlined
// "free_fair_use_link" button that opens the terms of use.
class FreeFairUseLine final
    : public toolkit::ui::PropsWidget<FreeFairUseLine, toolkit::ui::StatelessWidget, FreeFairUseLineProps> {
 public:
  static constexpr const char* kKey = "free-fair-use";
  static constexpr const char* kTermsKey = "free-terms-link";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct FreeFactsBlockProps {
  toolkit::ui::KeyRef key;
  std::optional<FreeVpnLimits> limits;
  bool showChips = false;
};

// The chips (with showChips, 6 apart in flowing rows), "free_speed_note", "free_period_note"
// with "days", and the fair-use line.
class FreeFactsBlock final
    : public toolkit::ui::PropsWidget<FreeFactsBlock, toolkit::ui::StatelessWidget, FreeFactsBlockProps> {
 public:
  static constexpr const char* kKey = "free-facts";
  static constexpr const char* kPeriodNoteKey = "free-period-note";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
