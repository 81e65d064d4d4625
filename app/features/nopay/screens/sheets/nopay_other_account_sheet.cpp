/*
 * Tells the user that another account is involved and offers to sign in, recording the sheet's
 * opening and closing around it. The opening function reads the account hint from the engine once,
 * passes it by value to the body, and the body turns it into a sentence through
 * nopayOtherAccountText. Buttons close the sheet with an action; the continuation fills in
 * dismissed when there is none, records the outcome and passes the action on to the caller.
 */
#include "app/features/nopay/screens/sheets/nopay_other_account_sheet.h"

#include <utility>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/models/enums/nopay_screen.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_header.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_icons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using Action = NopayOtherAccountAction;

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Holds the context by address, so the callback must not outlive the body's element. The value is
// an Action because showNopaySheet below reads the route result back as that type.
std::function<void()> closer(ui::BuildContext& context, Action action) {
  ui::BuildContext* at = &context;
  return [at, action] { closeNopaySheet(*at, action); };
}

}  // namespace

std::string nopayOtherAccountText(const toolkit::l10n::Localizations& texts, const std::optional<std::string>& account,
                                  const std::optional<std::string>& kind) {
  // The relay kind wins over `account`: a localized phrase stands in for the address, even if one
  // was given.
  if (kind && *kind == kNopayApplePrivateKind) {
    return npTr(texts, "other_account_text_named", {{"account", npTr(texts, "other_account_apple_private")}});
  }
  // A missing account and one made only of spaces both end up as an empty string here.
  const std::string trimmed = account ? std::string(text::trimUnicodeSpace(*account)) : std::string();
  if (trimmed.empty() || trimmed.find("***") == std::string::npos) return npTr(texts, "other_account_text");
  return npTr(texts, "other_account_text_named", {{"account", trimmed}});
}

ui::WidgetPtr NopayOtherAccountBody::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return ui::Column::create({
      .key = keyed(kKey),
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {NopaySheetHeader::create({.icon = NopaySheetIcons::manageAccounts,
                                             .title = npTr(texts, "other_account_title"),
                                             .accent = NopaySheetLook::orange}),
                   ui::SizedBox::create({.height = 14}),
                   ui::Text::create({.data = nopayOtherAccountText(texts, props.account, props.kind),
                                     .style = nopaySheetFace(15, NopaySheetLook::mutedBlue).withHeight(1.4)}),
                   ui::SizedBox::create({.height = 22}),
                   NopayPrimaryButton::create({.key = keyed(kSigninKey),
                                               .label = npTr(texts, "other_account_signin"),
                                               .onPressed = closer(context, Action::signin)}),
                   ui::SizedBox::create({.height = 4}),
                   NopayQuietButton::create({.key = keyed(kCancelKey),
                                             .label = npTr(texts, "cancel"),
                                             .onPressed = closer(context, Action::dismissed)})},
  });
}

// `engine` must not be null, as its sink is read at once. The opening and screen events go out
// before the sheet is pushed, so they precede the closing event.
toolkit::async::Future<Action> showNopayOtherAccount(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine) {
  const NopayUiEvents events(engine->sink());
  events.sheetOpened(NpSheet::unavailable);
  events.screen(NpScreen::a11, std::string("other_account"));
  // Only the live engine keeps the refusal's account; the inert one names none.
  std::optional<std::string> account;
  // Empty strings in the hint stay none, so the body sees a value only where there is one.
  std::optional<std::string> kind;
  if (const auto* live = dynamic_cast<const NopayLiveEngine*>(engine.get())) {
    if (const auto& hint = live->otherAccountHint()) {
      if (!hint->first.empty()) account = hint->first;
      if (!hint->second.empty()) kind = hint->second;
    }
  }
  // The hint is captured by value, so the text stays the same if the sheet is rebuilt after the
  // engine's hint has changed.
  toolkit::async::Future<std::optional<Action>> closed = showNopaySheet<Action>(
      context, [account, kind](ui::BuildContext&) -> ui::WidgetPtr {
        return NopayOtherAccountBody::create({.account = account, .kind = kind});
      });
  // Holding `engine` here as well keeps it alive until the close is recorded, even if the caller
  // lets go of it while the sheet is open.
  return closed.then([events, engine](const std::optional<Action>& answer) {
    const Action action = answer.value_or(Action::dismissed);
    // The cancel button and a dismissal by gesture are recorded with the same word. The sheet
    // value must match the one given to sheetOpened.
    events.sheetClosed(NpSheet::unavailable, action == Action::signin ? "signin" : "dismissed");
    return action;
  });
}

}  // namespace korvel::app
