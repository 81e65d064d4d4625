#pragma once

// The notices a bell item (or a push message) opens with one button, each shown as a
// text of kind "reminder" at the item's time; each button reports "notice_action_tapped"
// with its kind, goal, target and source before it acts.
//
// showSupportReplyNotice: "support_my_tickets" (key "notice-action-support") opens the
// app's support page on the root navigator (route "support") and waits until it closes.
//
// showChangeIpNotice: "change_ip_button" (key "notice-action-change-ip") queues the change
// of IP for the service.
//
// showAgentConfirmNotice: "confirm" (key "notice-action-agent-confirm") confirms the
// assistant's proposal that the payload names (bell_payloads.h) on the server, asks for a
// forced refresh of the server notifications, then opens the answer's redirect link outside
// the app; without one (or when it does not open) a follow-up notice shows the answer's
// title and message (the notice's own body when the message is empty) on the root
// navigator's screen, else on the screen the sheet was shown over while it still is.
//
// All complete when their sheet closes.
//
//   co_await showChangeIpNotice(context, n.createdAt(), n.body(), *serviceId, n.title());
//   co_await showAgentConfirmNotice(context, at, body, payload, "push", title);

#include <string>

#include "lib/time/micro_time.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

inline constexpr const char* kNoticeSupportKey = "notice-action-support";
inline constexpr const char* kNoticeChangeIpKey = "notice-action-change-ip";
inline constexpr const char* kNoticeAgentConfirmKey = "notice-action-agent-confirm";
inline constexpr const char* kNoticeActionTappedEvent = "notice_action_tapped";

toolkit::async::Future<void> showSupportReplyNotice(toolkit::ui::BuildContext& context, time::MicroTime at,
                                                    std::string body, std::string title);
toolkit::async::Future<void> showChangeIpNotice(toolkit::ui::BuildContext& context, time::MicroTime at, std::string body,
                                                std::string serviceId, std::string title);
toolkit::async::Future<void> showAgentConfirmNotice(toolkit::ui::BuildContext& context, time::MicroTime at,
                                                    std::string body, std::string payload, std::string source,
                                                    std::string title);

}  // namespace korvel::app
