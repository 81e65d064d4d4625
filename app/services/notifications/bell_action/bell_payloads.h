#pragma once

// What an inbox item's payload says for the bell beyond the notification targets: the
// announcement it names and the assistant proposal it confirms. Each reader trims the payload
// first.
//
//   bellAnnouncementSlug("announcement: spring-sale ") == "spring-sale"
//   bellAgentConfirmToken("agent_confirm:" + token32)    == token32    (32 to 64 characters)
//   bellAgentConfirmProposalId("agent_confirm_id: 42")  == 42         (above 0 only)
//   bellIsAgentConfirm(payload)                          // a token or a proposal id

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

inline constexpr std::string_view kBellAnnouncementPrefix = "announcement:";
inline constexpr std::string_view kBellAgentConfirmPrefix = "agent_confirm:";
inline constexpr std::string_view kBellAgentConfirmIdPrefix = "agent_confirm_id:";
// A proposal token's length in characters (UTF-16 units), both ends included.
inline constexpr std::size_t kBellAgentTokenMinChars = 32;
inline constexpr std::size_t kBellAgentTokenMaxChars = 64;

// The rest after "announcement:", trimmed, when it is not empty.
std::optional<std::string> bellAnnouncementSlug(std::string_view payload);
// The rest after "agent_confirm:", trimmed, when it has 32 to 64 characters.
std::optional<std::string> bellAgentConfirmToken(std::string_view payload);
// The rest after "agent_confirm_id:", trimmed and read as an integer, when above 0.
std::optional<std::int64_t> bellAgentConfirmProposalId(std::string_view payload);
bool bellIsAgentConfirm(std::string_view payload);

}  // namespace korvel::app
