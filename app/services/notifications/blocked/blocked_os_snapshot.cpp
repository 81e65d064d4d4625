/*
 * Decodes the native side's replies and decides whether a snapshot belongs to a given start.
 * Decoding only guarantees a bounded JSON object; the match then checks custody, scope,
 * generations and the event list, and rejects on the first mismatch. Nothing here changes the
 * start, so a caller can adopt values after a match without undoing anything on failure.
 */
#include "app/services/notifications/blocked/blocked_os_snapshot.h"

#include <string>

#include "lib/crypto/hex.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"

namespace korvel::app {

namespace {

bool textEquals(const json::Json& object, std::string_view key, std::string_view wanted) {
  return json::isText(json::presentMember(object, key), wanted);
}

// Wrong length, upper-case digits and a missing member all give none, so callers need a single
// test.
std::optional<std::string> hexText(const json::Json& object, std::string_view key, std::size_t digits) {
  std::optional<std::string> text = json::textMember(object, key);
  if (!text || !crypto::isLowerHex(*text, digits)) return std::nullopt;
  return text;
}

}  // namespace

std::optional<json::Json> decodeBlockedOsText(std::string_view text) {
  std::optional<json::Json> decoded = json::readBounded(text, kBlockedOsMaxReplyBytes);
  if (!decoded || !decoded->is_object()) return std::nullopt;
  return decoded;
}

std::optional<json::Json> decodeBlockedOsReply(const toolkit::channels::EncodableValue& reply) {
  const auto* text = reply.getIf<std::string>();
  if (text == nullptr) return std::nullopt;
  return decodeBlockedOsText(*text);
}

std::optional<std::uint64_t> blockedOsNativeGeneration(const json::Json& snapshot) {
  const json::Json* value = json::presentMember(snapshot, "native_generation");
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // Signed and unsigned numbers are read apart so that values above the signed 64-bit range
  // survive; 0 and negative numbers give none.
  if (value->is_number_unsigned()) {
    const auto generation = value->get<std::uint64_t>();
    return generation > 0 ? std::optional(generation) : std::nullopt;
  }
  const auto generation = value->get<std::int64_t>();
  return generation > 0 ? std::optional(static_cast<std::uint64_t>(generation)) : std::nullopt;
}

bool blockedOsSnapshotMatches(const BlockedOsStart& start, const json::Json& snapshot, bool initial) {
  const BlockedOsOwner& owner = *start.owner;
  // The schema, and a native side that serves the history at all.
  const std::optional<std::int64_t> schema = json::integerMember(snapshot, "schema_version");
  // Comparing the optional with true also refuses a snapshot that lacks "supported".
  if (!schema || *schema != 1 || json::booleanMember(snapshot, "supported") != true) return false;
  // The start's own custody, echoed.
  if (!textEquals(snapshot, "owner_epoch", owner.ownerEpoch()) ||
      !textEquals(snapshot, "command_nonce", owner.commandNonce()) ||
      !textEquals(snapshot, "payload_sha256", owner.payloadSha256())) {
    return false;
  }
  const std::optional<std::string> profileScope = hexText(snapshot, "profile_scope", 64);
  if (!profileScope || !hexText(snapshot, "applied_payload_sha256", 64)) return false;
  if (!textEquals(snapshot, "auth_binding", start.authBinding) ||
      !textEquals(snapshot, "service_id", owner.serviceId())) {
    return false;
  }
  // The scope the owner started in must be the scope being reported now.
  if (!textEquals(snapshot, "owner_start_profile_scope", *profileScope)) return false;
  const std::optional<std::string> ownerStartGeneration = hexText(snapshot, "owner_start_history_generation", 32);
  // A fresh start holds no generation yet, so comparing on the first snapshot would refuse every
  // one.
  if (!ownerStartGeneration || (!initial && start.ownerStartHistoryGeneration != ownerStartGeneration)) return false;
  const std::optional<std::string> historyGeneration = hexText(snapshot, "history_generation", 32);
  // Must agree under both names, but is not compared with the start's own value, so a changed
  // history generation is accepted.
  if (!historyGeneration || !textEquals(snapshot, "generation", *historyGeneration)) return false;
  if (!blockedOsNativeGeneration(snapshot)) return false;
  if (!initial && start.profileScope != profileScope) return false;
  const json::Json* events = json::presentMember(snapshot, "events");
  // 100 events pass and 101 refuse the whole snapshot; the events themselves are not examined
  // here.
  return events != nullptr && events->is_array() && events->size() <= kBlockedOsMaxEvents;
}

}  // namespace korvel::app
