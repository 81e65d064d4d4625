// The rating prompt's server consent against the local backend over real TLS: the account
// info is asked with the review prompt header, and the backend's answer to that question
// decides; without the question the backend says nothing about it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/services/account_info/get_account_info.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/store/review/store_review_consent.h"

namespace korvel::app {
namespace {

class StoreReviewConsentTlsTest : public testing::SignedInTlsTest {
 protected:
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(StoreReviewConsentTlsTest, TheBackendConsentsOnlyToTheQuestionAskedWithTheHeader) {
  if (!active) return;
  EXPECT_TRUE(wait(askStoreReviewConsent()));
  ASSERT_FALSE(server->requests().empty());
  EXPECT_EQ(server->requests().back().route, "/account/info");
  EXPECT_EQ(server->requests().back().header("X-Review-Prompt"), "1");

  const DataOrFailure<AccountInfo> plain = wait(getAccountInfo());
  ASSERT_TRUE(plain.isSuccess());
  EXPECT_FALSE(plain.data()->reviewPromptEligible()) << "not asked, not answered";
}

TEST_F(StoreReviewConsentTlsTest, SignedOutTheAnswerIsNoWithoutACall) {
  if (!active) return;
  MyAPI::accessToken.reset();
  EXPECT_FALSE(wait(askStoreReviewConsent()));
  EXPECT_EQ(server->requestCount("GET", "/account/info"), 0u);
}

}  // namespace
}  // namespace korvel::app
