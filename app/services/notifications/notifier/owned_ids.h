#pragma once

// The ids and payloads of reminder notifications: the reminder range, the payload form that
// ties a reminder to its account, and the stored list of reminder ids shown or scheduled
// and not yet cancelled ("notifications.reminder_owned_ids.v2", one decimal text per id).
//
//   ownedPayload("a b", "home") == "reminder-owner:a%20b|home"
//   readOwnedIds({"41000", "x", "50000", ""}) == std::set<int>{41000}

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::app::notifier {

inline constexpr int kFirstReminderId = 41000;
inline constexpr int kLastReminderId = 41999;
inline constexpr const char* kOwnedIdsKey = "notifications.reminder_owned_ids.v2";
inline constexpr std::string_view kOwnedPayloadPrefix = "reminder-owner:";

inline bool isReminderId(std::optional<long long> id) {
  return id && *id >= kFirstReminderId && *id <= kLastReminderId;
}

// "reminder-owner:" + the owner encoded as a URI component + "|".
std::string ownedPrefix(std::string_view owner);
std::string ownedPayload(std::string_view owner, std::string_view payload);

// The valid reminder ids of a stored list: decimal texts within the reminder range.
std::set<int> readOwnedIds(const std::vector<std::string>& stored);
std::vector<std::string> ownedIdTexts(const std::set<int>& ids);

}  // namespace korvel::app::notifier
