#pragma once

// The backend's recommended website origin: GET "<API base>/site-base", with the bearer
// token when one is held. The answer is the text of "data"."site_base_url" of a JSON
// object reply, kept only while the access token, the account revision and the token's
// owner are still those of the moment the call began; anything else gives none, and an
// error is written to the debug log as "[SITE] site-base: " and the error.
//
//   SiteEndpoint::setSiteBaseProvider(fetchSiteBase);

#include <optional>
#include <string>

#include "app/services/call_results/account_session_state.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/http/base_options.h"
#include "platform/toolkit/http/http_client.h"

namespace korvel::app {

inline constexpr const char* kSiteBasePath = "/site-base";

// The call through a given client, at a given URL, against a given account state (which
// must outlive the call); `options` are the request's own, the bearer token is set on them.
toolkit::async::Future<std::optional<std::string>> fetchSiteBaseWith(toolkit::http::HttpClient client, std::string url,
                                                                     const AccountSessionState& session,
                                                                     toolkit::http::Options options = {});

// The call on the API client's shared client and options, at the current API base.
toolkit::async::Future<std::optional<std::string>> fetchSiteBase();

}  // namespace korvel::app
