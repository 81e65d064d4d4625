/*
 * Reads announcement slugs and proposal confirmations out of a payload. Each reader gets the text
 * behind its prefix from restAfter, checks it and returns a copy, or none if the check fails.
 */
#include "app/services/notifications/bell_action/bell_payloads.h"

#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/utf16.h"

namespace korvel::app {

namespace {

// The trimmed rest of the trimmed payload after `prefix`; none without the prefix.
std::optional<std::string_view> restAfter(std::string_view payload, std::string_view prefix) {
  // Trimmed before the prefix test and again after it, so blanks around the payload and behind the
  // colon are both dropped. The result points into the caller's payload, which must outlive it.
  const std::string_view trimmed = text::trim(payload);
  if (!trimmed.starts_with(prefix)) return std::nullopt;
  return text::trim(trimmed.substr(prefix.size()));
}

}  // namespace

std::optional<std::string> bellAnnouncementSlug(std::string_view payload) {
  const std::optional<std::string_view> rest = restAfter(payload, kBellAnnouncementPrefix);
  if (!rest || rest->empty()) return std::nullopt;
  return std::string(*rest);
}

std::optional<std::string> bellAgentConfirmToken(std::string_view payload) {
  const std::optional<std::string_view> rest = restAfter(payload, kBellAgentConfirmPrefix);
  if (!rest) return std::nullopt;
  // Counts UTF-16 units, not bytes: twenty "é" take 40 bytes in UTF-8 but count as 20, so they are
  // refused.
  const std::size_t length = text::utf16Length(*rest);
  if (length < kBellAgentTokenMinChars || length > kBellAgentTokenMaxChars) return std::nullopt;
  return std::string(*rest);
}

std::optional<std::int64_t> bellAgentConfirmProposalId(std::string_view payload) {
  const std::optional<std::string_view> rest = restAfter(payload, kBellAgentConfirmIdPrefix);
  if (!rest || rest->empty()) return std::nullopt;
  const std::optional<std::int64_t> id = text::integerText(*rest);
  // "0" and "-3" parse but are refused here.
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

bool bellIsAgentConfirm(std::string_view payload) {
  // At most one can hold, as "agent_confirm_id:" does not begin with "agent_confirm:".
  return bellAgentConfirmToken(payload).has_value() || bellAgentConfirmProposalId(payload).has_value();
}

}  // namespace korvel::app
