#pragma once

// Signing in and out in tests as the API client sees it: an access token whose owner claim is
// `owner` (or none), and a raise of the account revision, which the app's listeners hear.

#include <string>

#include "app/services/api/my_api.h"
#include "app/utils/testing/access_token_of.h"

namespace korvel::app::testing {

inline void signInForTest(const std::string& owner) {
  MyAPI::accessToken = accessTokenOf(owner);
  MyAPI::accountRevision().raise();
}

inline void signOutForTest() {
  MyAPI::accessToken.reset();
  MyAPI::accountRevision().raise();
}

}  // namespace korvel::app::testing
