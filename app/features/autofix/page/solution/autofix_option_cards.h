#pragma once

// The other fixes under the solution in view.
//
// RecommendedCard: framed in success, a thumbs-up badge line, the kind's tile, title and
// why line (with the second-period price for a purchase), and "choose" in success
// ("autofix-recommended-choose").
// AlternativeCard: compact, an accent tile, the title in bold over the kind's one-line
// description, and "choose" in accent.
//
//   RecommendedCard::create({.key = ValueKey<std::string>::make("autofix-recommended-2"), .solution = s, .fromRussia = ru,
//                            .placeName = placeName, .onChoose = choose})
//   AlternativeCard::create({.key = ValueKey<std::string>::make("autofix-alt-1"), .solution = s, .placeName = placeName,
//                            .onChoose = choose})

#include <functional>

#include "app/features/autofix/page/solution/autofix_kind_texts.h"
#include "app/models/autofix/autofix_solution.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct RecommendedCardProps {
  toolkit::ui::KeyRef key;
  AutofixSolution solution;
  bool fromRussia = false;
  PlaceName placeName;
  std::function<void()> onChoose;
};

class RecommendedCard final
    : public toolkit::ui::PropsWidget<RecommendedCard, toolkit::ui::StatelessWidget, RecommendedCardProps> {
 public:
  static constexpr const char* kChooseKey = "autofix-recommended-choose";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct AlternativeCardProps {
  toolkit::ui::KeyRef key;
  AutofixSolution solution;
  PlaceName placeName;
  std::function<void()> onChoose;
};

class AlternativeCard final
    : public toolkit::ui::PropsWidget<AlternativeCard, toolkit::ui::StatelessWidget, AlternativeCardProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::autofix_page
