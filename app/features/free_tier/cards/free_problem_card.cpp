#include "app/features/free_tier/cards/free_problem_card.h"

#include <set>

#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

const std::set<std::string>& sharedSolves() {
  static const std::set<std::string> reasons{"free_no_seats",        "free_period_expired",    "free_notifications_required",
                                             "free_paused",          "free_pool_unavailable",  "free_draxo_unavailable",
                                             "free_environment_disabled", "free_unavailable"};
  return reasons;
}

// The refusals that a paid plan lifts.
bool suggestsUpgrade(const std::string& reason) {
  return reason == "free_no_seats" || reason == "free_period_expired" || reason == "free_pool_unavailable" ||
         reason == "free_paused";
}

}  // namespace

std::vector<FreeProblemAction> freeProblemActions(const FreeVpnError& error) {
  const std::string& reason = error.reason;
  const bool otherDevice = reason == "free_session_other_device";
  const bool notifications = reason == "free_notifications_required";
  const bool signIn = reason == "free_sign_in_required";
  std::vector<FreeProblemAction> actions;
  if (otherDevice) actions.push_back(FreeProblemAction::takeover);
  if (notifications) actions.push_back(FreeProblemAction::notifications);
  if (signIn) actions.push_back(FreeProblemAction::signIn);
  if (sharedSolves().contains(reason)) actions.push_back(FreeProblemAction::shared);
  if (suggestsUpgrade(reason) || otherDevice) actions.push_back(FreeProblemAction::compare);
  if (!otherDevice && !signIn && !notifications) actions.push_back(FreeProblemAction::retry);
  return actions;
}

std::string freeProblemActionKey(FreeProblemAction action) {
  switch (action) {
    case FreeProblemAction::takeover: return "free-problem-takeover";
    case FreeProblemAction::notifications: return "free-problem-notifications";
    case FreeProblemAction::signIn: return "free-problem-sign-in";
    case FreeProblemAction::shared: return "free-problem-shared";
    case FreeProblemAction::compare: return "free-problem-compare";
    case FreeProblemAction::retry: return "free-problem-retry";
  }
  return {};
}

ui::WidgetPtr FreeProblemCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  ui::WidgetList children{ui::Text::create({.data = props.text,
                                            .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                   .fontFamily = KorvelPalette::kFontFamily,
                                                                   .fontSize = 16,
                                                                   .fontWeight = ui::FontWeight::w600}})};
  bool firstButton = true;
  for (FreeProblemAction action : freeProblemActions(props.error)) {
    std::function<void()> run;
    std::string label;
    switch (action) {
      case FreeProblemAction::takeover: run = props.onTakeover; label = texts.tr("free_problem_takeover"); break;
      case FreeProblemAction::notifications:
        run = props.onNotifications;
        label = texts.tr("free_problem_notifications");
        break;
      case FreeProblemAction::signIn: run = props.onSignIn; label = texts.tr("free_problem_sign_in"); break;
      case FreeProblemAction::shared: run = props.onShared; label = texts.tr("free_action_try_shared"); break;
      case FreeProblemAction::compare: run = props.onCompare; label = texts.tr("free_action_compare"); break;
      case FreeProblemAction::retry: run = props.onRetry; label = texts.tr("free_problem_retry"); break;
    }
    FreeActionProps button{.key = ui::ValueKey<std::string>::make(freeProblemActionKey(action)),
                           .label = std::move(label),
                           .onPressed = std::move(run),
                           .color = firstButton ? KorvelPalette::accentFace : KorvelPalette::caption};
    if (firstButton) {
      children.push_back(FreePrimaryAction::create(std::move(button)));
    } else {
      children.push_back(FreeOutlineAction::create(std::move(button)));
    }
    firstButton = false;
  }
  ui::WidgetList spaced;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (i > 0) spaced.push_back(ui::SizedBox::create({.height = i == 1 ? 16.0 : 10.0}));
    spaced.push_back(children[i]);
  }
  return ui::Column::create({.key = ui::ValueKey<std::string>::make(kKey),
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(spaced)});
}

}  // namespace korvel::app
