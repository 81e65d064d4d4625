#pragma once

// The drafts of gift store attempts: one preference entry per account and store flow that
// remembers which idempotency key the last attempt sent for which form, so that a retry of
// the same form (after a failure, a cancel in the store or a restart) reaches the same gift
// instead of reserving a second one, while any change to the form reserves a new one.
//
//   std::string key = giftDraftKey(kGiftAppleDraftPrefix, giftDraftOwner(scope));
//   std::optional<std::string> idempotencyKey =
//       co_await GiftPromoAttempt::key(prefs, key, giftStorePayload(form, marks));
//   if (!idempotencyKey) ... the draft could not be stored: send nothing
//
// An entry is {"payload": SHA-256 of the payload text (lower-case hex), "key": the key}; its
// preference key is the flow's prefix and the SHA-256 of the account's owner text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class Preferences;

inline constexpr std::string_view kGiftAppleDraftPrefix = "gift_apple_draft_";
inline constexpr std::string_view kGiftApplePromoDraftPrefix = "gift_apple_promo_draft_";
inline constexpr std::string_view kGiftGoogleDraftPrefix = "gift_google_draft_";
inline constexpr std::string_view kGiftGoogleSubscriptionDraftPrefix = "gift_google_sub_draft_";

// The scope's owner claim, or "opaque-session:<account revision>" when it has none.
std::string giftDraftOwner(const AccountRequestScope& scope);
// The prefix followed by the lower-case hexadecimal SHA-256 of the owner text.
std::string giftDraftKey(std::string_view prefix, std::string_view owner);

class GiftPromoAttempt {
 public:
  static std::string draftKey(std::string_view owner) { return giftDraftKey(kGiftApplePromoDraftPrefix, owner); }

  // The kept key when the draft's payload hash equals the payload's, else a new one from
  // `makeKey` (a random version 4 UUID when not given); the entry is written back either
  // way. None when the write did not succeed.
  static toolkit::async::Task<std::optional<std::string>> key(std::shared_ptr<Preferences> prefs, std::string draftKey,
                                                              std::string payload,
                                                              std::function<std::string()> makeKey = {});
};

}  // namespace korvel::app
