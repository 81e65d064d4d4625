/*
 * Builds the account-bound payload of a reminder and converts its ids to and from stored text. The
 * owner is percent-encoded, so a "|" inside it cannot end the prefix early.
 */
#include "app/services/notifications/notifier/owned_ids.h"

#include <cstdint>

#include "lib/text/number_text.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app::notifier {

std::string ownedPrefix(std::string_view owner) {
  return std::string(kOwnedPayloadPrefix) + text::percentEncodeComponent(owner) + "|";
}

std::string ownedPayload(std::string_view owner, std::string_view payload) {
  return ownedPrefix(owner) + std::string(payload);
}

std::set<int> readOwnedIds(const std::vector<std::string>& stored) {
  std::set<int> ids;
  for (const std::string& entry : stored) {
    const std::optional<std::uint64_t> value = text::wholeNumber(entry);
    // Text that is no whole number and values above 41999 stop here, before any narrowing cast;
    // "7" passes and is refused by isReminderId.
    if (!value || *value > static_cast<std::uint64_t>(kLastReminderId)) continue;
    if (isReminderId(static_cast<long long>(*value))) ids.insert(static_cast<int>(*value));
  }
  return ids;
}

std::vector<std::string> ownedIdTexts(const std::set<int>& ids) {
  std::vector<std::string> texts;
  for (int id : ids) texts.push_back(std::to_string(id));
  return texts;
}

}  // namespace korvel::app::notifier
