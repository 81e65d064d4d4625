/*
 * Shows a problem message in a red-bordered box, with buttons chosen from the error and from the
 * actions the caller supplied. freeProblemActions decides which buttons appear and in what order,
 * and build turns each entry into a widget with a label, callback and key. The choice is kept out
 * of build, so it can be asked for without a widget, even from an error alone. The message does
 * not depend on the error: with no error it is still shown, just without buttons.
 */
#include "app/features/free_tier/cards/free_problem_card.h"

#include <limits>

#include "app/features/free_tier/cards/free_inline_text.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The warning red of the card's border.
constexpr ui::Color kProblemRed{0xFFFF6B6B};

}  // namespace

// The tests are independent and not an else chain, so one error can yield several buttons. With
// all actions given, an error that only suggests an upgrade yields shared, compare, retry. The
// order of the tests is the order on screen.
std::vector<FreeProblemAction> freeProblemActions(const FreeProblemCardProps& props) {
  std::vector<FreeProblemAction> actions;
  if (!props.error) return actions;
  const FreeVpnError& error = *props.error;
  if (error.notificationsRequired() && props.onEnableNotifications) actions.push_back(FreeProblemAction::notifications);
  if (error.otherDevice() && props.onTakeover) actions.push_back(FreeProblemAction::takeover);
  if (error.needsSignIn() && props.onSignIn) actions.push_back(FreeProblemAction::signIn);
  if (error.suggestsUpgrade() && props.onShared) actions.push_back(FreeProblemAction::shared);
  // Both reasons share one test so that an error matching both still adds compare once. Each
  // action is added at most once, which keeps the button keys in the row distinct.
  if ((error.suggestsUpgrade() || error.otherDevice()) && props.onCompare) actions.push_back(FreeProblemAction::compare);
  // The exclusions look at the error and not at the buttons already added: when another device
  // holds the session and onTakeover is empty, retry stays out all the same.
  if (props.onRetry && !error.otherDevice() && !error.needsSignIn() && !error.notificationsRequired()) {
    actions.push_back(FreeProblemAction::retry);
  }
  return actions;
}

std::vector<FreeProblemAction> freeProblemActions(const FreeVpnError& error) {
  // An empty lambda is enough, because the list only tests whether each std::function is set and
  // never calls it. A new action has to be filled in below too, or this overload will leave its
  // button out.
  auto any = [] {};
  return freeProblemActions(FreeProblemCardProps{.error = error,
                                                 .onTakeover = any,
                                                 .onEnableNotifications = any,
                                                 .onShared = any,
                                                 .onCompare = any,
                                                 .onSignIn = any,
                                                 .onRetry = any});
}

// There is no default case, so a compiler that checks enum switches can point out an action
// without a key. The return after the switch covers values outside the enumerators.
std::string freeProblemActionKey(FreeProblemAction action) {
  switch (action) {
    case FreeProblemAction::notifications: return "free-enable-notifications";
    case FreeProblemAction::takeover: return "free-takeover";
    case FreeProblemAction::signIn: return "free-sign-in";
    case FreeProblemAction::shared: return "free-problem-shared";
    case FreeProblemAction::compare: return "free-problem-compare";
    case FreeProblemAction::retry: return "free-problem-retry";
  }
  return {};
}

ui::WidgetPtr FreeProblemCard::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  ui::WidgetList buttons;
  for (FreeProblemAction action : freeProblemActions(props)) {
    // Colour and size start from the common case; shared, compare and retry keep them and have no
    // icon, while the other cases override the colour and add one.
    FreeActionProps button{.key = ui::ValueKey<std::string>::make(freeProblemActionKey(action)),
                           .color = KorvelPalette::mutedBlue,
                           .compact = true};
    switch (action) {
      case FreeProblemAction::notifications:
        // This label carries its three texts in the code, where the other buttons look theirs up
        // by name through tr.
        button.label = freeInlineText(texts, {.ru = "Включить Push и Email для FREE",
                                              .zh = "开启 Push 与邮件通知以启用 FREE",
                                              .en = "Enable Push & Email for FREE"});
        button.onPressed = props.onEnableNotifications;
        button.color = KorvelPalette::accentFace;
        button.icon = AppIcons::notificationsActive;
        buttons.push_back(FreePrimaryAction::create(std::move(button)));
        // The button was moved from on the line above, so the loop must go on to the next action
        // here. A break would only leave the switch and add a second, outlined button made from
        // the emptied props.
        continue;
      case FreeProblemAction::takeover:
        button.label = texts.tr("free_action_connect_here");
        button.onPressed = props.onTakeover;
        button.color = KorvelPalette::white;
        button.icon = AppIcons::devices;
        break;
      case FreeProblemAction::signIn:
        button.label = texts.tr("free_action_sign_in");
        button.onPressed = props.onSignIn;
        button.color = KorvelPalette::white;
        button.icon = AppIcons::login;
        break;
      case FreeProblemAction::shared:
        button.label = texts.tr("free_action_try_shared");
        button.onPressed = props.onShared;
        break;
      case FreeProblemAction::compare:
        button.label = texts.tr("free_action_compare");
        button.onPressed = props.onCompare;
        break;
      case FreeProblemAction::retry:
        button.label = texts.tr("free_action_retry");
        button.onPressed = props.onRetry;
        break;
    }
    // Reached by every case that ends in break, so takeover, sign in, shared, compare and retry
    // are all outlined.
    buttons.push_back(FreeOutlineAction::create(std::move(button)));
  }
  // Aligning to the start keeps the icon beside the first line of a long message, and Expanded
  // gives the text the remaining width to wrap in. The live region encloses the keyed text, so
  // what is announced is the message without the buttons.
  ui::WidgetList column{ui::Row::create({
      .crossAxisAlignment = ui::CrossAxisAlignment::start,
      .children = {ui::Icon::create({.icon = ui::Icons::info, .size = 20, .color = kProblemRed}),
                   ui::SizedBox::create({.width = 10}),
                   ui::Expanded::create({.child = ui::Semantics::create(
                                             {.liveRegion = true,
                                              .child = ui::KeyedSubtree::create(
                                                  {.key = ui::ValueKey<std::string>::make(kTextKey),
                                                   .child = freeText(props.message, 15, KorvelPalette::white,
                                                                     ui::FontWeight::w600)})})})},
  })};
  // The spacer goes in together with the buttons; otherwise a card without them would end in 10
  // units of empty space.
  if (!buttons.empty()) {
    column.push_back(ui::SizedBox::create({.height = 10}));
    column.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
  }
  // The infinite width makes the box take the width its parent allows, so the border does not
  // shrink around a short message. The height follows the content, as the column uses its minimum
  // size.
  return ui::Container::create({
      .key = ui::ValueKey<std::string>::make(kKey),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
      .decoration = ui::BoxDecoration{.color = kProblemRed.withOpacity(0.08),
                                      .border = ui::Border::all(ui::BorderSide{.color = kProblemRed.withOpacity(0.7),
                                                                               .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .width = std::numeric_limits<double>::infinity(),
      .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                   .children = std::move(column)}),
  });
}

}  // namespace korvel::app
