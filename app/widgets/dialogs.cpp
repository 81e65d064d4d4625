/*
 * Builds the two alert dialogs and turns the way each was closed into an optional bool. A button's
 * action comes from closeWith, which pops the dialog route with a bool wrapped in std::any;
 * showDialog completes with that value and boolChoice unwraps it for the caller. The dialog bodies
 * are stateless and do not know who waits for the result, so they also work in a route opened
 * elsewhere, as long as the context they are built with lies in the route to be closed.
 */
#include "app/widgets/dialogs.h"

#include <any>
#include <limits>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Asks for all the width the parent allows; it needs a parent with a bounded width, which the
// dialog's column gives.
constexpr double kFullWidth = std::numeric_limits<double>::infinity();

// The colour is fixed to white; a caller that needs another replaces it afterwards, as textAction
// does with withColor.
ui::TextStyle dialogText(double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{
      .color = KorvelPalette::white, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr centred(const std::string& text, ui::TextStyle style) {
  return ui::Text::create({.data = text, .style = std::move(style), .textAlign = ui::TextAlign::center});
}

// Pops the dialog route that `context` is in with `result`, once: a second press while the
// dialog fades out must not pop the page under it.
std::function<void()> closeWith(ui::BuildContext& context, bool result) {
  ui::BuildContext* at = &context;
  // Route and navigator are looked up at the press and not when the button is built, so the checks
  // see the dialog as it stands at that moment.
  return [at, result] {
    if (!at->mounted()) return;
    ui::ModalRoute* route = ui::ModalRoute::of(*at);
    // After a first press with true has popped the dialog, its route is no longer the current one,
    // so a second press ends here. With no modal route around the context there is nothing to
    // compare, and the pop goes ahead.
    if (route != nullptr && !route->isCurrent()) return;
    ui::Navigator::of(*at).pop(std::any(result));
  };
}

// A popped true or false arrives as that value, and a dismissal as none. Callers must compare with
// true or false, because an optional that holds false still converts to true in a condition.
toolkit::async::Future<std::optional<bool>> boolChoice(toolkit::async::Future<std::any> choice) {
  return choice.then([](const std::any& result) { return ui::routeResultAs<bool>(result); });
}

// The corner radius is half the height, which gives fully round ends: 23 for a height of 46, 24
// for 48. The focus ring takes the same radius so that it follows the button's outline. The label
// is kept on one line and shrunk to fit instead of being wrapped, so a long translation does not
// change the height. It is drawn as given; upper case is up to the caller.
ui::WidgetPtr filledFullWidth(ui::KeyRef key, std::string label, ui::Color background, double height,
                              std::function<void()> onPressed) {
  return TvFocusRing::create({
      .borderRadius = height / 2,
      .child = ui::SizedBox::create({
          .width = kFullWidth,
          .height = height,
          .child = ui::FilledButton::create({
              .key = std::move(key),
              .onPressed = std::move(onPressed),
              .style = {.backgroundColor = background, .foregroundColor = KorvelPalette::white,
                        .cornerRadius = height / 2},
              .child = ui::FittedBox::create({
                  .fit = ui::BoxFit::scaleDown,
                  .child = ui::Text::create(
                      {.data = std::move(label), .style = dialogText(15, ui::FontWeight::w700), .softWrap = false,
                       .maxLines = 1}),
              }),
          }),
      }),
  });
}

// No height is set, so a long label may wrap and the button grows with it; the text is centred for
// that case. The muted colour is set on the text as well because dialogText would otherwise make
// it white.
ui::WidgetPtr textAction(ui::KeyRef key, const std::string& label, std::function<void()> onPressed) {
  return TvFocusRing::create({
      .borderRadius = 12,
      .child = ui::SizedBox::create({
          .width = kFullWidth,
          .child = ui::TextButton::create({.key = std::move(key),
                                           .onPressed = std::move(onPressed),
                                           .style = {.foregroundColor = KorvelPalette::muted},
                                           .child = ui::Text::create({.data = label,
                                                                      .style = dialogText(14).withColor(
                                                                          KorvelPalette::muted),
                                                                      .textAlign = ui::TextAlign::center})}),
      }),
  });
}

}  // namespace

// Needs the language code besides the texts because upper case depends on it: in Turkish, for
// example, a small i becomes a dotted capital.
ui::WidgetPtr AppConfirmDialog::build(ui::BuildContext& context) const {
  const AppConfirmDialogRequest& r = props.request;
  const std::string language = ui::Localizations::of(context).languageCode();
  // The two variants share the result true and the confirm key. Only the danger variant turns its
  // label to upper case here; the primary button receives the text unchanged.
  ui::WidgetPtr confirm =
      r.danger ? filledFullWidth(r.confirmKey, upperCased(r.confirmText, language), KorvelPalette::danger, 46,
                                 closeWith(context, true))
               : PrimaryTextButton::create({.key = r.confirmKey,
                                            .label = r.confirmText,
                                            .onPressed = closeWith(context, true),
                                            .width = kFullWidth,
                                            .height = 48,
                                            .fontSize = 15});
  ui::WidgetList actions{std::move(confirm)};
  // Without the cancel button the result false can no longer occur: the dialog ends with true or,
  // when dismissed, with none.
  if (r.showCancel) {
    actions.push_back(ui::SizedBox::create({.height = 8}));
    // Only an unset cancelText falls back to the standard word; a set but empty one is used as it
    // is.
    actions.push_back(textAction(r.cancelKey, r.cancelText.value_or(ui::Localizations::of(context).tr("cancel")),
                                 closeWith(context, false)));
  }
  return ui::AlertDialog::create({
      .title = centred(r.title, dialogText(20, ui::FontWeight::w700)),
      .content = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = [&] {
            // This lambda runs on the spot, so capturing by reference is enough. It moves the
            // widgets out of actions, which must not be used after it.
            ui::WidgetList children{centred(r.message, dialogText(14)), ui::SizedBox::create({.height = 20})};
            for (auto& action : actions) children.push_back(std::move(action));
            return children;
          }(),
      }),
      .backgroundColor = KorvelPalette::darkSurface,
  });
}

toolkit::async::Future<std::optional<bool>> showAppConfirmDialog(ui::BuildContext& context,
                                                                 AppConfirmDialogRequest request) {
  // Read before the request is moved into the builder, so that nothing is taken from it
  // afterwards.
  const bool dismissible = request.barrierDismissible;
  return boolChoice(ui::showDialog(context, {.builder =
                                                 [request = std::move(request)](ui::BuildContext&) {
                                                   // Copies the captured request instead of moving it,
                                                   // because the builder may run again and has to
                                                   // produce the same dialog.
                                                   return AppConfirmDialog::create({.request = request});
                                                 },
                                             .barrierDismissible = dismissible}));
}

// The results run opposite to the confirm dialog: here the prominent filled button gives false and
// the quiet text button true. A caller that goes on only when the result is true therefore does so
// only if the user insisted on the protocol just picked.
ui::WidgetPtr RuProtocolWarningDialog::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Only the wording depends on the current protocol. The button closes with false under either
  // label, so a caller that must know whether a switch is needed has to use its own knowledge of
  // the current protocol.
  const std::string keepLabel =
      texts.tr(props.currentIsDraxo ? "ru_protocol_warning_keep_draxo" : "ru_protocol_warning_switch_draxo");
  return ui::AlertDialog::create({
      .key = ui::ValueKey<std::string>::make(kDialogKey),
      .title = centred(texts.tr("ru_protocol_warning_title"), dialogText(20, ui::FontWeight::w700)),
      .content = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {centred(texts.tr("ru_protocol_warning_body"), dialogText(14)),
                       ui::SizedBox::create({.height = 20}),
                       filledFullWidth(ui::ValueKey<std::string>::make(kKeepDraxoKey), keepLabel,
                                       KorvelPalette::accent, 48, closeWith(context, false)),
                       ui::SizedBox::create({.height = 8}),
                       textAction(ui::ValueKey<std::string>::make(kContinueKey),
                                  texts.tr("ru_protocol_warning_continue"), closeWith(context, true))},
      }),
      .backgroundColor = KorvelPalette::darkSurface,
  });
}

// Gives other dialogs the same close-once behaviour. The context must come from inside the dialog:
// with that of the page beneath, the route found is not the current one while the dialog is open,
// and the press does nothing.
std::function<void()> closeAppDialogWith(ui::BuildContext& context, bool result) { return closeWith(context, result); }

toolkit::async::Future<std::optional<bool>> showRuProtocolWarningDialog(ui::BuildContext& context,
                                                                        bool currentIsDraxo) {
  // Captures just the bool, so the builder can run any number of times without depending on the
  // caller's variables.
  return boolChoice(ui::showDialog(context, {.builder = [currentIsDraxo](ui::BuildContext&) {
                                               return RuProtocolWarningDialog::create({.currentIsDraxo = currentIsDraxo});
                                             }}));
}

}  // namespace korvel::app
