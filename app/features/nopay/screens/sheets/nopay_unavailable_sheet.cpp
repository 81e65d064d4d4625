/*
 * Turns the reason a test drive cannot start into a sheet with a title, a text and buttons, and
 * turns the button pressed into an action. Small switches map a kind to its look, its text key,
 * its sheet id and its recorded reason, and the body's build() puts the column together from them.
 * showNopayUnavailable() records the opening, the screen and the reason, then opens the body. Its
 * buttons close the sheet with an Action, which comes back through the future. Closing without a
 * button counts as dismissed, and the close event is recorded before the caller gets the action.
 */
#include "app/features/nopay/screens/sheets/nopay_unavailable_sheet.h"

#include <string>
#include <utility>

#include "app/features/nopay/models/enums/nopay_screen.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_header.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_icons.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_opener.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using Kind = NopayUnavailableKind;
using Action = NopayUnavailableAction;

// What the header of one kind shows. The title is a key for npTr, not text for the user, and it
// points at a string literal, so copying the struct is enough.
struct KindLook {
  ui::IconData icon;
  ui::Color accent;
  const char* title;
};

// The switch names the kinds without a default, so a compiler can warn when a new kind is not
// handled here.
KindLook lookOf(Kind kind) {
  switch (kind) {
    case Kind::used: return {NopaySheetIcons::history, NopaySheetLook::blue, "used_title"};
    case Kind::otherVpn: return {NopaySheetIcons::vpnLock, NopaySheetLook::orange, "other_vpn_title"};
    case Kind::hosting: return {NopaySheetIcons::dns, NopaySheetLook::orange, "hosting_title"};
    case Kind::busy: return {NopaySheetIcons::hourglass, NopaySheetLook::blue, "busy_title"};
    case Kind::ipLimit: return {NopaySheetIcons::block, NopaySheetLook::orange, "ip_limit_title"};
    case Kind::attemptsExhausted: return {NopaySheetIcons::block, NopaySheetLook::orange, "attempts_title"};
    case Kind::later: return {NopaySheetIcons::clock, NopaySheetLook::blue, "later_title"};
  }
  // Reached only by a value outside the cases above; it falls back to the look of busy, as
  // textKey() does with its text.
  return {NopaySheetIcons::hourglass, NopaySheetLook::blue, "busy_title"};
}

// Picks the key of the body text. weekAvailable matters for used alone: used gives
// "used_text_week" with it and "used_text" without it, while hosting gives "hosting_text" either
// way.
const char* textKey(Kind kind, bool weekAvailable) {
  switch (kind) {
    case Kind::used: return weekAvailable ? "used_text_week" : "used_text";
    case Kind::otherVpn: return "other_vpn_text";
    case Kind::hosting: return "hosting_text";
    case Kind::busy: return "busy_text";
    case Kind::ipLimit: return "ip_limit_text";
    case Kind::attemptsExhausted: return "attempts_text";
    case Kind::later: return "later_text";
  }
  return "busy_text";
}

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Makes the press handler of a button. It keeps a pointer to the build context, not a copy, so it
// may run only while that context is alive; the buttons that hold it are built from the same
// context.
std::function<void()> closer(ui::BuildContext& context, Action action) {
  ui::BuildContext* at = &context;
  return [at, action] { closeNopaySheet(*at, action); };
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

}  // namespace

// Builds in three steps: header and text for every kind, then the kind's own buttons, then a
// cancel button where one is wanted. The order of the push_back calls is the order on screen.
ui::WidgetPtr NopayUnavailableBody::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const Kind kind = props.kind;
  const KindLook look = lookOf(kind);
  ui::WidgetList column = {
      NopaySheetHeader::create({.icon = look.icon, .title = npTr(texts, look.title), .accent = look.accent}),
      gap(14),
      ui::Text::create({.data = npTr(texts, textKey(kind, props.weekAvailable)),
                        .style = nopaySheetFace(15, NopaySheetLook::mutedBlue).withHeight(1.4)}),
      gap(22),
  };
  const bool guest = !props.signedIn;
  switch (kind) {
    // The three kinds share their buttons. A guest gets login and sign-up, which close with signin
    // and signup; a signed-in user has no such step left and gets an ok button that closes with
    // dismissed.
    case Kind::used:
    case Kind::ipLimit:
    case Kind::attemptsExhausted:
      // What an account can do about it: a guest may sign in or up.
      if (guest) {
        column.push_back(NopayPrimaryButton::create(
            {.key = keyed(kPrimaryKey), .label = npTr(texts, "login"), .onPressed = closer(context, Action::signin)}));
        column.push_back(gap(10));
        column.push_back(NopayOutlineButton::create(
            {.key = keyed(kSecondKey), .label = npTr(texts, "sign_up"), .onPressed = closer(context, Action::signup)}));
      } else {
        column.push_back(NopayPrimaryButton::create(
            {.key = keyed(kPrimaryKey), .label = npTr(texts, "ok"), .onPressed = closer(context, Action::dismissed)}));
      }
      break;
    // Going on in spite of the other VPN answers retry, the same action as "try again" for
    // hosting. The button has its own key, so it is not found under kPrimaryKey.
    case Kind::otherVpn:
      column.push_back(NopayPrimaryButton::create({.key = keyed(kOtherVpnContinueKey),
                                                   .label = npTr(texts, "other_vpn_go"),
                                                   .onPressed = closer(context, Action::retry)}));
      break;
    case Kind::hosting:
      column.push_back(NopayPrimaryButton::create(
          {.key = keyed(kPrimaryKey), .label = npTr(texts, "try_again"), .onPressed = closer(context, Action::retry)}));
      break;
    case Kind::busy:
    case Kind::later:
      // Waiting is the answer; a guest may sign in meanwhile.
      column.push_back(NopayPrimaryButton::create(
          {.key = keyed(kPrimaryKey), .label = npTr(texts, "ok"), .onPressed = closer(context, Action::dismissed)}));
      if (guest) {
        column.push_back(gap(4));
        column.push_back(NopayQuietButton::create(
            {.key = keyed(kSecondKey), .label = npTr(texts, "login"), .onPressed = closer(context, Action::signin)}));
      }
      break;
  }
  // busy and later get no cancel button, because their ok button already answers dismissed.
  if (kind != Kind::busy && kind != Kind::later) {
    column.push_back(gap(4));
    column.push_back(NopayQuietButton::create(
        {.key = keyed(kCancelKey), .label = npTr(texts, "cancel"), .onPressed = closer(context, Action::dismissed)}));
  }
  // The column takes only the height of its children, while stretch makes the buttons as wide as
  // the sheet allows.
  return ui::Column::create({.key = keyed(kKeyPrefix + std::string(memberName(kind))),
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(column)});
}

NpSheet nopayUnavailableSheetId(Kind kind) { return kind == Kind::otherVpn ? NpSheet::otherVpn : NpSheet::unavailable; }

NpUnavailable nopayUnavailableReason(Kind kind) {
  switch (kind) {
    case Kind::used: return NpUnavailable::used;
    case Kind::otherVpn: return NpUnavailable::otherVpn;
    case Kind::hosting: return NpUnavailable::hosting;
    case Kind::busy:
    case Kind::later: return NpUnavailable::busy;
    case Kind::ipLimit:
    case Kind::attemptsExhausted: return NpUnavailable::ipLimit;
  }
  return NpUnavailable::busy;
}

// Translates the action of an API error. None of them leads to otherVpn or later, and an action
// that is not listed gives none, so the caller must handle that error in another way.
std::optional<Kind> nopayUnavailableFor(const NopayError& error) {
  switch (error.action()) {
    case NopayErrorAction::showUsed: return Kind::used;
    case NopayErrorAction::showBusy: return Kind::busy;
    case NopayErrorAction::showIpLimit: return Kind::ipLimit;
    case NopayErrorAction::showAttemptsExhausted: return Kind::attemptsExhausted;
    case NopayErrorAction::showHosting: return Kind::hosting;
    default: return std::nullopt;
  }
}

// The engine must not be null: its sink is read before anything opens. For the kind later the
// events carry the sheet unavailable and the reason busy, while the body still shows the texts of
// later.
toolkit::async::Future<Action> showNopayUnavailable(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine,
                                                    Kind kind, bool weekAvailable) {
  const NpSheet sheet = nopayUnavailableSheetId(kind);
  const NpUnavailable reason = nopayUnavailableReason(kind);
  const NopayUiEvents events(engine->sink());
  // These three are recorded before the sheet is opened, so they come ahead of its close event.
  events.sheetOpened(sheet);
  events.screen(NpScreen::a11, std::string(wireName(reason)));
  events.unavailable(reason);
  // Whether the user is signed in is read when the content is built.
  toolkit::async::Future<std::optional<Action>> closed = showNopaySheet<Action>(
      context, [kind, engine, weekAvailable](ui::BuildContext&) -> ui::WidgetPtr {
        return NopayUnavailableBody::create(
            {.kind = kind, .signedIn = engine->view().signedIn, .weekAvailable = weekAvailable});
      });
  // The engine stays alive while the sheet is open.
  return closed.then([events, sheet, engine](const std::optional<Action>& answer) {
    // An empty answer means the sheet closed without a button. It becomes dismissed here, so the
    // event and the caller see the same action as after cancel.
    const Action action = answer.value_or(Action::dismissed);
    events.sheetClosed(sheet, std::string(memberName(action)));
    return action;
  });
}

}  // namespace korvel::app
