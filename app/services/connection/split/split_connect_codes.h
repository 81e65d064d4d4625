#pragma once

// The reasons a split-tunnel connect did not come up, as its failure event
// "split_connect_failed" carries them, and the codes of a split connect that was refused
// before it started (lastConnectResult's detail, reason platformRejected), which the split
// tunnelling page turns into its question to the user:
//
//   if (!co_await MyVPN::connectSplitTunnel(services, rules)) {
//     const ConnectResult& r = *MyVPN::state().lastConnectResult;
//     if (r.detail == kSplitAppRulesUnsupported) ...      // "connect without the app rules?"
//     if (r.detail == kSplitAppRulesOnlyUnsupported) ...  // "send everything through <first>?"
//     if (r.detail == kSplitExitLinkInvalid) ...          // splitConnectFailureText says why
//   }
//   co_await MyVPN::connectSplitTunnel(services, rules, {.acceptUnhonouredRules = true});

namespace korvel::app {

// The split sends applications direct, which this device's proxy engine cannot do; its
// domain and address rules would still apply without them.
inline constexpr const char* kSplitAppRulesUnsupported = "app_rules_unsupported";
// Only applications would be routed, which this device cannot do: connecting without them
// makes the first service the exit of all traffic.
inline constexpr const char* kSplitAppRulesOnlyUnsupported = "app_rules_only_unsupported";
// An exit service still on the account (or the first service, when it carries everything)
// gives no client link the parser can read: nothing starts rather than the exit's rules being
// left out unseen. Also a failure reason of the event, with the service id as detail.
inline constexpr const char* kSplitExitLinkInvalid = "exit_link_invalid";
// kSplitNoExitProtocol below is a refusal code as well: a rule's exit service offers none of
// the exit kinds.

// The failure reasons of the event.
inline constexpr const char* kSplitNoExitProtocol = "no_exit_protocol";
inline constexpr const char* kSplitExitConfigUnavailable = "exit_config_unavailable";
inline constexpr const char* kSplitNoUsableRule = "no_usable_rule";
inline constexpr const char* kSplitNoFallbackExit = "no_fallback_exit";
inline constexpr const char* kSplitFallbackConfigFailed = "fallback_config_failed";
inline constexpr const char* kSplitNoEngine = "no_engine";
// Followed by the member name of the failed start's reason ("bridge_timeout").
inline constexpr const char* kSplitBridgePrefix = "bridge_";

}  // namespace korvel::app
