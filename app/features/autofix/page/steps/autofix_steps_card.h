#pragma once

// The check-list of a trouble-shooting visit: StepsCard (the local rows the app measured,
// then the backend's steps, then an optional hide button), StepRow (a glyph with a connector
// down to the next row, the title, a note and the step's result chips) and Chip (one passed
// or failed result).
//
//   StepsCard::create({.state = controller.state(), .checking = true, .facts = controller.facts(),
//                      .locationLabel = label, .showServerSteps = true})
//   Chip::create({.label = "YouTube", .ok = false})
//
// Local rows are keyed "autofix-local-" followed by their name ("autofix-local-direct").

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/network/autofix_network_facts.h"
#include "app/models/autofix/autofix_state.h"
#include "app/models/autofix/autofix_step.h"
#include "app/models/autofix/autofix_step_key.h"
#include "app/models/autofix/autofix_step_state.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct StepRowProps {
  toolkit::ui::KeyRef key;
  std::string title;
  AutofixStepState state;
  // The backend's step behind the row; a local row has none (and no chips).
  std::optional<AutofixStep> step;
  bool isLast = false;
  // The state of the row below, which colours the connector; none for the last row.
  std::optional<AutofixStepState> nextState;
  std::string locationLabel;
};

class StepRow final : public toolkit::ui::PropsWidget<StepRow, toolkit::ui::StatelessWidget, StepRowProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The connector is drawn as done when this row has finished and the next has begun.
  static bool connectorDone(AutofixStepState state, std::optional<AutofixStepState> nextState);
};

struct ChipProps {
  toolkit::ui::KeyRef key;
  std::string label;
  bool ok = false;
};

class Chip final : public toolkit::ui::PropsWidget<Chip, toolkit::ui::StatelessWidget, ChipProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct StepsCardProps {
  toolkit::ui::KeyRef key;
  std::optional<AutofixState> state;
  // The page is in a checking phase.
  bool checking = false;
  std::optional<AutofixNetworkFacts> facts;
  // The phase is idle or preparing.
  bool preparing = false;
  std::string locationLabel;
  // False while the device or the tunnel needs help first: only the local rows show.
  bool showServerSteps = true;
  // The hide button folds the card into the summary; none: no button.
  std::function<void()> onHide;
};

class StepsCard final : public toolkit::ui::PropsWidget<StepsCard, toolkit::ui::StatelessWidget, StepsCardProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The state a listed step key shows: its step's, else running for the node while the
  // check runs and the backend has reported no step yet, else pending.
  static AutofixStepState stateOf(const StepsCardProps& props, AutofixStepKey key);

  // Every row the card lists, local rows first, with the element key name of each
  // ("autofix-local-direct"; server rows "autofix-step-" and the key).
  struct Row {
    std::string keyName;
    StepRowProps row;
  };
  static std::vector<Row> rows(const StepsCardProps& props, const toolkit::l10n::Localizations& texts);
};

}  // namespace korvel::app::autofix_page
