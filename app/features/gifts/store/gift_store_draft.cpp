/*
 * Keeps one idempotency key per draft entry and decides whether an attempt reuses it. The caller
 * derives the entry's key from the account's owner text and passes it with the payload; both the
 * owner and the payload are stored only as hashes. The key is handed out only after the entry has
 * been written.
 */
#include "app/features/gifts/store/gift_store_draft.h"

#include <exception>
#include <span>
#include <utility>

#include "app/services/preferences/preferences.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/uuid.h"
#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

namespace {

// A draft is two short texts; anything far larger is not ours.
constexpr std::size_t kMaxDraftBytes = 4096;

std::string hashText(std::string_view text) {
  return crypto::sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The entry's object; null for an absent entry, a text that is not JSON or not an object.
json::Json readDraft(const Preferences& prefs, std::string_view draftKey) {
  const std::optional<std::string> stored = prefs.getString(draftKey);
  if (!stored) return json::Json();
  std::optional<json::Json> parsed = json::readBounded(*stored, kMaxDraftBytes);
  if (!parsed || !parsed->is_object()) return json::Json();
  return *parsed;
}

}  // namespace

std::string giftDraftOwner(const AccountRequestScope& scope) {
  if (!scope.owner().empty()) return scope.owner();
  return "opaque-session:" + std::to_string(scope.expectedAccountRevision());
}

std::string giftDraftKey(std::string_view prefix, std::string_view owner) {
  return std::string(prefix) + hashText(owner);
}

// The parameters are taken by value so that they live in the coroutine's frame while the write is
// awaited. Only the last payload is remembered: sending form A, then B, then A again makes three
// keys.
toolkit::async::Task<std::optional<std::string>> GiftPromoAttempt::key(std::shared_ptr<Preferences> prefs,
                                                                       std::string draftKey, std::string payload,
                                                                       std::function<std::string()> makeKey) {
  const std::string hash = hashText(payload);
  const json::Json draft = readDraft(*prefs, draftKey);
  std::string key;
  // A draft without a payload compares as null and never equals the hash, so a damaged entry leads
  // to a new key.
  if (draft.is_object() && draft.value("payload", json::Json()) == json::Json(hash) && draft.contains("key") &&
      draft["key"].is_string()) {
    key = draft["key"].get<std::string>();
  } else {
    key = makeKey ? makeKey() : crypto::uuidV4();
  }
  json::Json entry = json::Json::object();
  entry["payload"] = hash;
  entry["key"] = key;
  std::string value = json::writeCompact(entry, json::Utf8Policy::ReplaceInvalid).value();
  bool written = false;
  try {
    toolkit::async::Future<bool> writing = prefs->setString(std::move(draftKey), std::move(value));
    written = co_await writing;
  } catch (const std::exception&) {
    written = false;
  }
  // A key that was not stored could not be found by a retry, which would then reserve a second
  // gift.
  if (!written) co_return std::nullopt;
  co_return key;
}

}  // namespace korvel::app
