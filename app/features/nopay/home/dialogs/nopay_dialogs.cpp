/*
 * Builds modal alerts and turns the way each one is left into a single bool. The public methods
 * look up their texts and describe the buttons; the two stop questions go through one shared
 * confirm step, the other two call the alert builder directly. A button either pops the dialog
 * with its answer or runs an action and leaves it open. Opening is recorded before the dialog is
 * shown, and the outcome is recorded when the future completes, before the caller sees the answer.
 * The event recorder is copied into the callbacks, since they run after the method has returned.
 */
#include "app/features/nopay/home/dialogs/nopay_dialogs.h"

#include <any>
#include <optional>
#include <utility>

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/services/platform_hints/vpn_permission_settings.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// A button of the dialog's row; `answer` closes the dialog with it, `stay` acts and leaves
// it open.
struct DialogButton {
  std::string key;
  std::string label;
  std::optional<bool> answer;
  std::function<void()> stay;
  bool filled = false;
};

// If a button has both an answer and an action, the answer wins, because it replaces the handler.
// The handler holds a plain pointer to the dialog's context, so that context must still exist when
// the button is pressed.
ui::WidgetPtr buttonOf(ui::BuildContext& dialog, const DialogButton& b) {
  ui::BuildContext* at = &dialog;
  std::function<void()> pressed = b.stay;
  if (b.answer) {
    // Copied out so that the handler does not refer back to `b`. It has to be a bool inside the
    // std::any, since the result is read back as one.
    const bool answer = *b.answer;
    pressed = [at, answer] { ui::Navigator::of(*at).pop(std::any(answer)); };
  }
  const ui::TextStyle face = nopaySheetFace(14, NopaySheetLook::white, ui::FontWeight::w700);
  ui::WidgetPtr label = ui::Text::create({.data = b.label, .style = face});
  if (b.filled) {
    return ui::FilledButton::create({.key = keyed(b.key),
                                     .onPressed = std::move(pressed),
                                     .style = {.backgroundColor = NopaySheetLook::blue,
                                               .foregroundColor = NopaySheetLook::white},
                                     .child = std::move(label)});
  }
  // The text is made again in blue because `face` carries white, which is meant for the filled
  // button.
  return ui::TextButton::create({.key = keyed(b.key),
                                 .onPressed = std::move(pressed),
                                 .style = {.foregroundColor = NopaySheetLook::blue},
                                 .child = ui::Text::create({.data = b.label, .style = face.withColor(NopaySheetLook::blue)})});
}

// The one look of the test drive's dialogs: dark surface, white title, muted-blue text,
// text buttons in a row at the bottom. Answers the button's answer, false when dismissed.
async::Future<bool> showNopayAlert(ui::BuildContext& context, std::string key, std::string title, std::string text,
                                   std::vector<DialogButton> buttons) {
  // The builder runs after the arguments of this function may be gone, so it takes ownership of
  // them. It reads them without changing them, so a repeated build gives the same dialog.
  async::Future<std::any> closed = ui::showDialog(
      context, {.builder = [key = std::move(key), title = std::move(title), text = std::move(text),
                            buttons = std::move(buttons)](ui::BuildContext& dialog) -> ui::WidgetPtr {
        ui::WidgetList actions;
        for (const DialogButton& b : buttons) actions.push_back(buttonOf(dialog, b));
        return ui::AlertDialog::create(
            {.key = keyed(key),
             .title = ui::Text::create({.data = title, .style = nopaySheetFace(19, NopaySheetLook::white, ui::FontWeight::w700)}),
             .content = ui::Text::create({.data = text, .style = nopaySheetFace(15, NopaySheetLook::mutedBlue).withHeight(1.4)}),
             .actions = std::move(actions),
             .backgroundColor = NopaySheetLook::surface});
      }});
  // Only an explicit true counts.
  return closed.then([](const std::any& result) { return ui::routeResultAs<bool>(result).value_or(false); });
}

}  // namespace

async::Future<bool> NopayDialogs::sysext(ui::BuildContext& context, NopayUiEvents events, NopaySysextIssue issue) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Used in the dialog's key and in each event, so the records of one issue can be matched. The
  // handlers keep their own copies.
  const std::string code(wireName(issue));
  events.error("sysext", code, std::string("shown"));
  std::vector<DialogButton> buttons;
  // This platform's tunnel runs in no system extension: there is no settings page or
  // applications folder to open, so the button only records that it was pressed.
  if (issue == NopaySysextIssue::approval) {
    // The settings button has no answer, so it can be pressed several times, with one event each,
    // before the retry closes the dialog.
    buttons = {{.key = kSysextOpenSettingsKey,
                .label = npTr(texts, "sysext_open_settings"),
                .stay = [events, code] { events.error("sysext", code, std::string("open_settings")); }},
               {.key = kSysextRetryKey, .label = npTr(texts, "sysext_retry"), .answer = true}};
  } else {
    // Neither button here answers true, so the location issue can never lead to a retry.
    buttons = {{.key = kSysextOpenApplicationsKey,
                .label = npTr(texts, "sysext_open_settings"),
                .stay = [events, code] { events.error("sysext", code, std::string("open_applications")); }},
               {.key = kSysextOkKey, .label = npTr(texts, "sysext_ok"), .answer = false}};
  }
  // Start of the text keys: approval reads "sysext_approval_title" and "sysext_approval_text".
  // Another issue value would get the location texts, in line with the branch above.
  const std::string stem = issue == NopaySysextIssue::approval ? "sysext_approval" : "sysext_location";
  async::Future<bool> answer = showNopayAlert(context, kSysextKeyPrefix + code, npTr(texts, stem + "_title"),
                                              npTr(texts, stem + "_text"), std::move(buttons));
  // "close" covers the OK button and a dismissal alike, since both arrive as false.
  return answer.then([events, code](bool retry) {
    events.error("sysext", code, std::string(retry ? "retry" : "close"));
    return retry;
  });
}

async::Future<bool> NopayDialogs::permission(ui::BuildContext& context, NopayUiEvents events) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  events.error("permission", "os_denied", std::string("dialog_shown"));
  // The retry is the one filled button, which sets it apart from the two that do not answer true.
  std::vector<DialogButton> buttons = {
      {.key = kPermOpenSettingsKey,
       .label = npTr(texts, "perm_open_settings"),
       .stay =
           [events] {
             events.error("permission", "os_denied", std::string("open_settings"));
             // Whether a page opened does not matter: the dialog stays for the retry.
             openVpnPermissionSettings().ignore();
           }},
      {.key = kPermCloseKey, .label = texts.tr("cancel"), .answer = false},
      {.key = kPermRetryKey, .label = npTr(texts, "perm_allow"), .answer = true, .filled = true}};
  async::Future<bool> answer = showNopayAlert(context, kPermissionKey, npTr(texts, "perm_title"),
                                              npTr(texts, "perm_text"), std::move(buttons));
  // Opening the settings and then allowing gives three events in order: dialog_shown,
  // open_settings, retry.
  return answer.then([events](bool retry) {
    events.error("permission", "os_denied", std::string(retry ? "retry" : "close"));
    return retry;
  });
}

async::Future<bool> NopayDialogs::stopVpn(ui::BuildContext& context, NopayUiEvents events) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return _confirm(context, std::move(events),
                  {.dialogKey = kStopVpnKey,
                   .title = npTr(texts, "stop_vpn_title"),
                   .text = npTr(texts, "stop_vpn_text"),
                   .confirmLabel = npTr(texts, "stop_vpn_action"),
                   .confirmKey = kStopVpnConfirmKey,
                   .sheet = NpSheet::stopDialog});
}

// Differs from stopVpn in its texts, its keys and the sheet it is recorded under; Cancel and the
// recording are shared.
async::Future<bool> NopayDialogs::stopPick(ui::BuildContext& context, NopayUiEvents events) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return _confirm(context, std::move(events),
                  {.dialogKey = kStopPickKey,
                   .title = npTr(texts, "stop_pick_title"),
                   .text = npTr(texts, "stop_pick_text"),
                   .confirmLabel = npTr(texts, "stop_pick_action"),
                   .confirmKey = kStopPickConfirmKey,
                   .sheet = NpSheet::stopPickDialog});
}

async::Future<bool> NopayDialogs::_confirm(ui::BuildContext& context, NopayUiEvents events, Confirm confirm) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Taken out of `confirm` so that the callback keeps just this value and not the texts.
  const NpSheet sheet = confirm.sheet;
  events.sheetOpened(sheet);
  std::vector<DialogButton> buttons = {{.key = kCancelKey, .label = texts.tr("cancel"), .answer = false},
                                       {.key = confirm.confirmKey, .label = confirm.confirmLabel, .answer = true}};
  async::Future<bool> answer =
      showNopayAlert(context, confirm.dialogKey, confirm.title, confirm.text, std::move(buttons));
  // Each opened record gets its closed one here when the dialog ends. A tap outside is recorded as
  // "cancel", the same as the button.
  return answer.then([events, sheet](bool confirmed) {
    events.sheetClosed(sheet, confirmed ? "confirm" : "cancel");
    return confirmed;
  });
}

}  // namespace korvel::app
