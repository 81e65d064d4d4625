// MyAPI::deleteAccount with a capability: the deletion call with its proof, and the account's
// tear-down on this device once the backend confirmed that the account is gone.

#include <exception>
#include <utility>

#include "app/models/account_deletion/account_deletion_confirmation.h"
#include "app/models/account_deletion/account_deletion_error.h"
#include "app/models/account_deletion/account_deletion_session.h"
#include "app/services/account_deletion/account_confirmation_request.h"
#include "app/services/account_deletion/account_deletion_calls.h"
#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/session/session_store.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kCall = "account deletion";

DataOrFailure<> failedWith(std::string_view code) {
  logCallFailure(kCall, code);
  return deletionFailure(code);
}

// The answer confirms the deletion only as {"status": "success", "data": {"deleted": true,
// "status": "deleted"}}.
bool confirmsDeletion(const http::Response& response) {
  const json::Json& body = response.data;
  if (response.statusCode < 200 || response.statusCode >= 300 || !body.is_object()) return false;
  if (body.value("status", json::Json()) != "success") return false;
  auto data = body.find("data");
  return data != body.end() && data->is_object() && data->value("deleted", json::Json()) == true &&
         data->value("status", json::Json()) == "deleted";
}

// The code of a refused deletion (an answer that is not 2xx).
DataOrFailure<> refusal(const http::Response& response, AccountDeletionMode mode) {
  const json::Json& body = response.data;
  if (body.is_object() && body.contains("error_code") && body.at("error_code").is_string()) {
    return failedWith(accountConfirmationFailureCode(body, std::nullopt));
  }
  if (response.statusCode >= 500) return failedWith(deletion_error::deletionStatusUnavailable);
  if (mode == AccountDeletionMode::password) {
    logCallFailure(kCall, deletion_error::passwordRejected);
    return DataOrFailure<>::expected(MyAPI::_getErrorMessage(response.statusCode, true),
                                     std::string(deletion_error::passwordRejected));
  }
  return failedWith(deletion_error::confirmationUnavailable);
}

bool lacksProof(const AccountDeletionConfirmation& capability, const std::optional<std::string>& grant) {
  switch (capability.mode) {
    case AccountDeletionMode::unavailable:
    case AccountDeletionMode::sessionConfirmationRequired:
    case AccountDeletionMode::identityEnrollmentRequired:
      return true;
    case AccountDeletionMode::providerConfirmation:
      return !grant || grant->empty();
    case AccountDeletionMode::legacyConfirmation:
      // This mode would delete on the bearer token alone, with no fresh proof that the
      // person at the screen holds the account: refused here, whatever the backend accepts.
      return true;
    case AccountDeletionMode::password:
      return false;
  }
  return true;
}

// The account is gone on the backend: its identity, tokens, saved entry, caches and stored
// session go here. The revision raised here is the captured one plus one; anything else
// afterwards means somebody signed in meanwhile.
Task<DataOrFailure<>> tearDownDeletedAccount(AccountDeletionSession session, std::string access,
                                             std::optional<std::string> refresh) {
  const MyApiHooks& hooks = MyAPI::hooks();
  if (!session.clientId.empty() && hooks.forgetDraxoIdentity) {
    try {
      Future<void> forgetting = hooks.forgetDraxoIdentity();
      co_await forgetting;
    } catch (...) {
      log::debug("SESSION", "Draxo identity not forgotten: " + toolkit::async::describe(std::current_exception()));
    }
  }
  if (!session.sameAs(accountDeletionSession())) co_return failedWith(deletion_error::accountIdentityChanged);

  // No wait between dropping the tokens and raising the revision: no listener sees one
  // without the other.
  MyAPI::_clearTokensForAccountChange();
  const int signedOut = session.revision + 1;
  auto nobodySignedIn = [signedOut] { return MyAPI::accountRevision().value() == signedOut && !MyAPI::accessToken; };

  // Forgets the desired VPN state ("account_deleted") and clears the service configuration
  // cache; neither is waited for.
  if (hooks.afterSignOut) {
    try {
      hooks.afterSignOut("account_deleted").ignore();
    } catch (...) {
    }
  }
  SessionStore* store = hooks.session;
  std::optional<Future<void>> forgetting;
  if (store && !session.clientId.empty()) forgetting = store->forgetSession(session.clientId, access, nobodySignedIn);
  if (store) {
    SessionStore::Tokens tokens{{std::string(SessionStore::kAccessToken), access},
                                {std::string(SessionStore::kRefreshToken), refresh}};
    Future<void> deleting = store->deleteMatching(std::move(tokens));
    co_await deleting;
  }
  if (!nobodySignedIn()) co_return failedWith(deletion_error::accountIdentityChanged);
  if (forgetting) co_await *forgetting;
  co_return DataOrFailure<>();
}

Task<DataOrFailure<>> deleteWithProof(AccountDeletionConfirmation capability, AccountDeletionSession session,
                                      std::optional<std::string> password, std::optional<std::string> grant) {
  if (!session.sameAs(accountDeletionSession()) || !MyAPI::accessToken) {
    co_return failedWith(deletion_error::accountIdentityChanged);
  }
  if (lacksProof(capability, grant)) co_return failedWith(deletion_error::confirmationRequired);

  const std::string access = *MyAPI::accessToken;
  std::optional<std::string> refresh = MyAPI::currentRefreshToken;
  if (!refresh && MyAPI::hooks().session) {
    Future<std::optional<std::string>> reading = MyAPI::hooks().session->read(std::string(SessionStore::kRefreshToken));
    refresh = co_await reading;
    if (!session.sameAs(accountDeletionSession())) co_return failedWith(deletion_error::accountIdentityChanged);
  }

  http::RequestBody body;
  if (capability.mode == AccountDeletionMode::password) {
    body = json::Json{{"password", password.value_or("")}};
  } else if (grant && !grant->empty()) {
    body = json::Json{{"deletion_grant", *grant}};
  }
  Task<DataOrFailure<http::Response>> sending = bearerSend({.name = kCall,
                                                             .path = "/account/delete",
                                                             .method = "POST",
                                                             .data = std::move(body),
                                                             .maxResponseBytes = kDeletionReplyBytes,
                                                             .acceptHttpStatus = true,
                                                             .retryAuth = false});
  const DataOrFailure<http::Response> sent = co_await sending;
  if (!session.sameAs(accountDeletionSession())) co_return failedWith(deletion_error::accountIdentityChanged);
  // No answer: the backend may or may not have deleted the account.
  if (!sent.isSuccess() || !sent.data()) co_return failedWith(deletion_error::deletionStatusUnavailable);
  const http::Response& response = *sent.data();
  if (response.statusCode < 200 || response.statusCode >= 300) co_return refusal(response, capability.mode);
  if (!confirmsDeletion(response)) co_return failedWith(deletion_error::deletionStatusUnavailable);

  try {
    DataOrFailure<> done = co_await tearDownDeletedAccount(session, access, std::move(refresh));
    co_return done;
  } catch (...) {
    log::debug("SESSION", "deleted account not torn down: " + toolkit::async::describe(std::current_exception()));
  }
  co_return failedWith(deletion_error::deletionStatusUnavailable);
}

}  // namespace

Future<DataOrFailure<>> MyAPI::deleteAccount(const AccountDeletionConfirmation& capability,
                                             const AccountDeletionSession& session, std::optional<std::string> password,
                                             std::optional<std::string> deletionGrant) {
  return deleteWithProof(capability, session, std::move(password), std::move(deletionGrant)).future();
}

}  // namespace korvel::app
