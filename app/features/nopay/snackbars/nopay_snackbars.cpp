/*
 * Turns a message value into a snack bar on the messenger above the given context. The named
 * helpers build a NopaySnack and pass it to the overload that resolves its texts, which hands
 * plain strings to the overload that shows and records. Both the messenger and the texts are
 * looked up from the context at the time of the call.
 */
#include "app/features/nopay/snackbars/nopay_snackbars.h"

#include <utility>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

bool NopaySnackbars::show(ui::BuildContext& context, const NopaySnackLog& log, const std::string& id, std::string text,
                          std::chrono::milliseconds duration, std::string actionLabel, std::function<void()> onAction) {
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context);
  // Leaving here, before the log is called, keeps unshown messages out of the record.
  if (messenger == nullptr) return false;
  // A label without a callback would be a button that does nothing, so it is dropped.
  if (!onAction) actionLabel.clear();
  // The result is let go, so the call does not wait for the bar. A message may still be queued
  // behind an earlier one when this returns true.
  messenger
      ->showSnackBar({.key = ui::ValueKey<std::string>::make(kKeyPrefix + id),
                      .content = ui::Text::create({.data = std::move(text)}),
                      .duration = duration,
                      .actionLabel = std::move(actionLabel),
                      .onAction = std::move(onAction)})
      .ignore();
  // Recorded when handed over, not when it becomes visible; an empty log is allowed and skips only
  // the recording.
  if (log) log(id);
  return true;
}

bool NopaySnackbars::show(ui::BuildContext& context, const NopaySnackLog& log, const NopaySnack& snack,
                          std::function<void()> onAction) {
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context);
  // Without Localizations above the context the key itself serves as the message, so something is
  // still shown.
  std::string text = texts ? texts->tr(snack.key, snack.args) : toolkit::l10n::formatMessage(snack.key, snack.args);
  std::string action;
  if (!snack.actionKey.empty()) action = texts ? texts->tr(snack.actionKey) : snack.actionKey;
  return show(context, log, snack.id, std::move(text), snack.duration, std::move(action), std::move(onAction));
}

// Like the other named helpers, this drops the answer of show; a caller that must know whether the
// message appeared calls show with the snack.
void NopaySnackbars::pairConnected(ui::BuildContext& context, const NopaySnackLog& log, bool home) {
  show(context, log, NopaySnack::pairConnected(home));
}

void NopaySnackbars::pairFailedSingle(ui::BuildContext& context, const NopaySnackLog& log, std::string country,
                                      bool home, std::optional<std::string> wanted) {
  show(context, log, NopaySnack::pairFailedSingle(std::move(country), home, std::move(wanted)));
}

void NopaySnackbars::exitChanged(ui::BuildContext& context, const NopaySnackLog& log, std::string country,
                                 std::string wanted) {
  show(context, log, NopaySnack::exitChanged(std::move(country), std::move(wanted)));
}

void NopaySnackbars::keepFailed(ui::BuildContext& context, const NopaySnackLog& log) {
  show(context, log, NopaySnack::keepFailed());
}

void NopaySnackbars::keepBusy(ui::BuildContext& context, const NopaySnackLog& log) {
  show(context, log, NopaySnack::keepBusy());
}

void NopaySnackbars::permissionDenied(ui::BuildContext& context, const NopaySnackLog& log) {
  show(context, log, NopaySnack::permissionDenied());
}

void NopaySnackbars::restored(ui::BuildContext& context, const NopaySnackLog& log,
                              std::optional<std::int64_t> secondsLeft) {
  show(context, log, NopaySnack::restored(secondsLeft));
}

// With an empty onTurnOn the message still appears, but without its button.
void NopaySnackbars::ownService(ui::BuildContext& context, const NopaySnackLog& log, std::function<void()> onTurnOn) {
  show(context, log, NopaySnack::ownService(), std::move(onTurnOn));
}

}  // namespace korvel::app
