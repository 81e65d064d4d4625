#pragma once

// The native side's "blockNotice" replies, read strictly: a reply is a JSON text of at most
// 131072 bytes that the bounded strict reader accepts (no duplicate keys) and that is an
// object; a snapshot is then accepted for a start only when it names the start's own custody
// (epoch, nonce, profile digest, auth binding, service) and its history is well formed.
//
//   std::optional<json::Json> reply = decodeBlockedOsReply(outcome.value());
//   if (reply && blockedOsSnapshotMatches(*start, *reply, /*initial=*/true)) adopt(*reply);
//
// `initial` is the first snapshot of a start (or of a restored one): it is where the start
// learns its profile scope and first history generation, so those two are not compared.

#include <cstddef>
#include <optional>

#include "app/services/notifications/blocked/blocked_os_start.h"
#include "lib/json/json.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

inline constexpr std::size_t kBlockedOsMaxReplyBytes = 131072;
inline constexpr std::size_t kBlockedOsMaxEvents = 100;

// The reply as an object; none for anything but such a text.
std::optional<json::Json> decodeBlockedOsReply(const toolkit::channels::EncodableValue& reply);
std::optional<json::Json> decodeBlockedOsText(std::string_view text);

// The snapshot's own checks (the start's currency is the caller's to test).
bool blockedOsSnapshotMatches(const BlockedOsStart& start, const json::Json& snapshot, bool initial);

// "native_generation" when it is an integer above 0.
std::optional<std::uint64_t> blockedOsNativeGeneration(const json::Json& snapshot);

}  // namespace korvel::app
