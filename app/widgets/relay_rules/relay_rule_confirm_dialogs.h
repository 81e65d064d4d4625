#pragma once

// The two questions of the relay routing rules page, both with a destructive confirm action:
// deleting a rule, and letting a preset overwrite a target's relay rule. Each completes with
// true only when the user confirmed; cancel and dismissal give false.
//
//   if (co_await confirmRelayRuleDelete(context, rule.target)) remove(rule);
//   if (co_await confirmRelayRuleOverwrite(context, relayRule.target)) overwrite(relayRule);

#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

inline constexpr const char* kRelayRuleDeleteConfirmKey = "split-tunnel-delete-confirm";
inline constexpr const char* kRelayRuleDeleteCancelKey = "split-tunnel-delete-cancel";
inline constexpr const char* kRelayRuleOverwriteConfirmKey = "split-tunnel-relay-conflict-continue";
inline constexpr const char* kRelayRuleOverwriteCancelKey = "split-tunnel-relay-conflict-cancel";

// "split_tunnel_delete_rule_title"; "split_tunnel_delete_rule_body" with the target; "cancel"
// and "split_tunnel_delete_rule_confirm" (the shared "delete" reads "Delete account").
toolkit::async::Future<bool> confirmRelayRuleDelete(toolkit::ui::BuildContext& context, std::string target);

// "split_tunnel_preset_relay_conflict_title"; "split_tunnel_preset_relay_conflict_body" with
// the relay rule's target; "cancel" and "continue".
toolkit::async::Future<bool> confirmRelayRuleOverwrite(toolkit::ui::BuildContext& context, std::string target);

}  // namespace korvel::app
