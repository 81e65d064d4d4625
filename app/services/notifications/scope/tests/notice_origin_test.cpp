/*
 * Runs one check over a table of account events: a case signs in or stays signed out, captures an
 * origin, applies its event to the API client's static state and compares isCurrent with the
 * expected answer. The token is cleared both at the start of the body and in the fixture's
 * destructor, so no case inherits an owner.
 */
#include "app/services/notifications/scope/notice_origin.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/utils/testing/access_token_of.h"

namespace korvel::app {
namespace {

// Assigns only the token and does not raise the account revision itself, so the cases with another
// owner rest on the owner comparison.
void signIn(const char* owner) { MyAPI::accessToken = testing::accessTokenOf(owner); }

struct OriginCase {
  const char* name;
  const char* capturedAs;  // null: signed out
  std::function<void()> then;
  bool current;
};

class NoticeOriginTest : public ::testing::TestWithParam<OriginCase> {
 protected:
  ~NoticeOriginTest() override { MyAPI::accessToken.reset(); }
};

TEST_P(NoticeOriginTest, IsCurrentWhileTheAccountItWasRaisedForIsStillTheCurrentOne) {
  const OriginCase& c = GetParam();
  MyAPI::accessToken.reset();
  if (c.capturedAs != nullptr) signIn(c.capturedAs);
  const NoticeOrigin origin = NoticeOrigin::capture();
  EXPECT_EQ(origin.signedOut, c.capturedAs == nullptr);
  EXPECT_EQ(origin.scope.has_value(), c.capturedAs != nullptr);
  c.then();
  EXPECT_EQ(origin.isCurrent(), c.current);
}

// The name of a case becomes part of its test's name, where gtest accepts only letters, digits and
// underscores and wants no duplicates. The case signed_in_new_session touches neither the token
// nor the account revision itself, so the captured request scope has to notice it.
INSTANTIATE_TEST_SUITE_P(
    Origins, NoticeOriginTest,
    ::testing::Values(
        OriginCase{"signed_in_unchanged", "acc-1", [] {}, true},
        OriginCase{"signed_in_token_refreshed_same_owner", "acc-1", [] { signIn("acc-1"); }, true},
        OriginCase{"signed_in_another_owner", "acc-1", [] { signIn("acc-2"); }, false},
        OriginCase{"signed_in_then_signed_out", "acc-1", [] { MyAPI::accessToken.reset(); }, false},
        OriginCase{"signed_in_revision_raised", "acc-1", [] { MyAPI::accountRevision().raise(); }, false},
        OriginCase{"signed_in_new_session", "acc-1", [] { MyAPI::authenticationGeneration().raise(); }, false},
        OriginCase{"signed_out_unchanged", nullptr, [] {}, true},
        OriginCase{"signed_out_then_signed_in", nullptr, [] { signIn("acc-1"); }, false},
        OriginCase{"signed_out_revision_raised", nullptr, [] { MyAPI::accountRevision().raise(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::app
