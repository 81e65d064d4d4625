#include "app/services/store/review/store_review_consent.h"

#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

toolkit::async::Task<bool> askStoreReviewConsent() {
  if (!MyAPI::auth()) co_return false;
  const toolkit::async::Future<DataOrFailure<AccountInfo>> answer =
      toolkit::async::timeout(getAccountInfo({.reviewPrompt = true}), kStoreReviewConsentBound);
  const DataOrFailure<AccountInfo> info = co_await answer;
  co_return info.isSuccess() && info.data() && info.data()->reviewPromptEligible();
}

}  // namespace korvel::app
