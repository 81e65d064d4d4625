#pragma once

// The card of the solution in view ("autofix-solution-" and the kind's wire text), and the
// pill that names a place.
//
// SolutionCard, top to bottom: the badge line ("action needed" for a device fix or a
// connection to verify, else "ready"); the kind's icon tile and title; for splitBuy the
// why line; for changeIp the target's pill; the paragraphs of the body; for a split route
// with both ends the route diagram; what the backend already tested; the price line; and
// the `actions` element (the page's buttons, or the apply progress).
// PlaceRow ("autofix-target"): the place's round flag (a globe without a two-letter
// country), its name in bold and, with a latency, "  ·  " and the latency in success.
//
//   SolutionCard::create({.solution = shown, .fromRussia = fromRussia, .placeName = placeName,
//                         .actions = ApplyProgress::create({...})})

#include <string>

#include "app/features/autofix/page/solution/autofix_kind_texts.h"
#include "app/models/autofix/autofix_place.h"
#include "app/models/autofix/autofix_solution.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct SolutionCardProps {
  toolkit::ui::KeyRef key;
  AutofixSolution solution;
  // The check probed from Russia: the texts written for users there.
  bool fromRussia = false;
  PlaceName placeName;
  toolkit::ui::WidgetPtr actions;
};

class SolutionCard final : public toolkit::ui::PropsWidget<SolutionCard, toolkit::ui::StatelessWidget, SolutionCardProps> {
 public:
  // The card itself is keyed by the prefix and the kind's wire text.
  static constexpr const char* kKeyPrefix = "autofix-solution-";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct PlaceRowProps {
  toolkit::ui::KeyRef key;
  AutofixPlace place;
  std::string name;
};

class PlaceRow final : public toolkit::ui::PropsWidget<PlaceRow, toolkit::ui::StatelessWidget, PlaceRowProps> {
 public:
  static constexpr const char* kKey = "autofix-target";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::autofix_page
