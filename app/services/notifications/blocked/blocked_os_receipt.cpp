/*
 * Turns a notice start into the JSON text the account keeps, and reads such a text back into plain
 * values. Both directions use the same member names, so a name changed on one side alone makes
 * stored receipts unreadable or silently drops a value. The reader rejects a text without its
 * custody values but tolerates missing history values.
 */
#include "app/services/notifications/blocked/blocked_os_receipt.h"

#include "lib/crypto/hex.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

namespace {

// A receipt is well under a kilobyte.
constexpr std::size_t kMaxReceiptBytes = 8192;

// An unknown value is written as null, so the member is still there and reads back as none rather
// than as an empty text.
json::Json textOrNull(const std::optional<std::string>& text) { return text ? json::Json(*text) : json::Json(); }

}  // namespace

std::string blockedOsReceiptText(const BlockedOsStart& start, const std::string& processScope) {
  json::Json receipt = json::Json::object();
  receipt["owner_epoch"] = start.owner->ownerEpoch();
  receipt["command_nonce"] = start.owner->commandNonce();
  receipt["auth_binding"] = start.authBinding;
  receipt["payload_sha256"] = start.owner->payloadSha256();
  receipt["service_id"] = start.owner->serviceId();
  receipt["profile_scope"] = textOrNull(start.profileScope);
  receipt["history_generation"] = textOrNull(start.historyGeneration);
  receipt["native_generation"] = start.nativeGeneration;
  receipt["owner_start_history_generation"] = textOrNull(start.ownerStartHistoryGeneration);
  receipt["process_scope"] = processScope;
  receipt["account_revision"] = start.owner->accountScope().accountRevision();
  // Invalid UTF-8 in a value is replaced instead of failing the write, which is why the result is
  // unwrapped directly.
  return json::writeCompact(receipt, json::Utf8Policy::ReplaceInvalid).value();
}

std::optional<BlockedOsReceipt> readBlockedOsReceipt(std::string_view text) {
  // The size bound applies to the stored text as a whole: 8192 bytes may be read, 8193 give none.
  const std::optional<json::Json> read = json::readBounded(text, kMaxReceiptBytes);
  if (!read || !read->is_object()) return std::nullopt;
  const json::Json& r = *read;
  const std::optional<std::string> binding = json::textMember(r, "auth_binding");
  // A binding of 63 digits, or one with an upper-case digit, makes the whole receipt none.
  if (!binding || !crypto::isLowerHex(*binding, 64)) return std::nullopt;
  BlockedOsReceipt receipt;
  receipt.authBinding = *binding;
  const std::optional<std::string> epoch = json::textMember(r, "owner_epoch");
  const std::optional<std::string> nonce = json::textMember(r, "command_nonce");
  const std::optional<std::string> digest = json::textMember(r, "payload_sha256");
  const std::optional<std::string> service = json::textMember(r, "service_id");
  // These four identify the start; with one missing there is nothing to match a snapshot against,
  // so no partial receipt is returned.
  if (!epoch || !nonce || !digest || !service) return std::nullopt;
  receipt.ownerEpoch = *epoch;
  receipt.commandNonce = *nonce;
  receipt.payloadSha256 = *digest;
  receipt.serviceId = *service;
  // From here on a missing member leaves its field empty and the receipt still counts, so callers
  // must test each optional before use.
  receipt.profileScope = json::textMember(r, "profile_scope");
  receipt.historyGeneration = json::textMember(r, "history_generation");
  receipt.nativeGeneration = json::integerMember(r, "native_generation");
  receipt.ownerStartHistoryGeneration = json::textMember(r, "owner_start_history_generation");
  receipt.processScope = json::textMember(r, "process_scope");
  receipt.accountRevision = json::integerMember(r, "account_revision");
  return receipt;
}

}  // namespace korvel::app
