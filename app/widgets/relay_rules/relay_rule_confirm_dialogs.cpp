/*
 * Asks the user to confirm deleting or overwriting a rule and reduces the answer to a plain bool.
 * Both functions fill the shared confirm dialog with their own texts and keys, then pass its
 * future through one helper. They change no rule themselves; the caller acts on true.
 */
#include "app/widgets/relay_rules/relay_rule_confirm_dialogs.h"

#include <optional>
#include <utility>

#include "app/widgets/dialogs.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// An optional equals true only when it holds true, so both an explicit false and a dialog closed
// without an answer give false.
toolkit::async::Future<bool> confirmed(toolkit::async::Future<std::optional<bool>> answer) {
  return answer.then([](const std::optional<bool>& yes) { return yes == true; });
}

}  // namespace

// The target is moved into the message's "target" placeholder and is not needed after that.
toolkit::async::Future<bool> confirmRelayRuleDelete(ui::BuildContext& context, std::string target) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return confirmed(showAppConfirmDialog(
      context, {.title = texts.tr("split_tunnel_delete_rule_title"),
                .message = texts.tr("split_tunnel_delete_rule_body", {{"target", std::move(target)}}),
                .confirmText = texts.tr("split_tunnel_delete_rule_confirm"),
                .confirmKey = ui::ValueKey<std::string>::make(kRelayRuleDeleteConfirmKey),
                .cancelKey = ui::ValueKey<std::string>::make(kRelayRuleDeleteCancelKey),
                .danger = true}));
}

// Differs from the delete question in its texts and keys, but is marked as dangerous too.
toolkit::async::Future<bool> confirmRelayRuleOverwrite(ui::BuildContext& context, std::string target) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return confirmed(showAppConfirmDialog(
      context, {.title = texts.tr("split_tunnel_preset_relay_conflict_title"),
                .message = texts.tr("split_tunnel_preset_relay_conflict_body", {{"target", std::move(target)}}),
                .confirmText = texts.tr("continue"),
                .confirmKey = ui::ValueKey<std::string>::make(kRelayRuleOverwriteConfirmKey),
                .cancelKey = ui::ValueKey<std::string>::make(kRelayRuleOverwriteCancelKey),
                .danger = true}));
}

}  // namespace korvel::app
