#pragma once

// The start receipt: what the account keeps of its last ready notice start
// ("notifications.blocked_os_start.v1", per account), so that a tap on an older notification
// and the blocked-sites page still find the tunnel's history after the app lost the start.
//
//   prefs->setString(key, blockedOsReceiptText(*start, processScope));
//   std::optional<BlockedOsReceipt> receipt = readBlockedOsReceipt(*prefs->getString(key));
//
// The reader takes only a JSON object with an "auth_binding" of 64 lower-case hex digits and
// the custody values as texts; anything else reads as none.

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/notifications/blocked/blocked_os_start.h"

namespace korvel::app {

struct BlockedOsReceipt {
  std::string ownerEpoch;
  std::string commandNonce;
  std::string authBinding;
  std::string payloadSha256;
  std::string serviceId;
  std::optional<std::string> profileScope;
  std::optional<std::string> historyGeneration;
  std::optional<std::int64_t> nativeGeneration;
  std::optional<std::string> ownerStartHistoryGeneration;
  std::optional<std::string> processScope;
  std::optional<std::int64_t> accountRevision;
};

std::string blockedOsReceiptText(const BlockedOsStart& start, const std::string& processScope);
std::optional<BlockedOsReceipt> readBlockedOsReceipt(std::string_view text);

}  // namespace korvel::app
