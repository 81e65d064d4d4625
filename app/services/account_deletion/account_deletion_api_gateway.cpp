#include "app/services/account_deletion/account_deletion_api_gateway.h"

#include <exception>
#include <utility>

#include "app/models/account_deletion/account_deletion_error.h"
#include "app/services/account_deletion/account_confirmation_request.h"
#include "app/services/account_deletion/account_deletion_calls.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/token_refresh/token_refresh.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

Task<DataOrFailure<AccountDeletionConfirmation>> capabilityTask() {
  const AccountDeletionSession session = accountDeletionSession();
  try {
    Future<void> refreshing = TokenRefresh::ensureFreshToken([session] { return session.sameAs(accountDeletionSession()); });
    co_await refreshing;
  } catch (...) {
    // A refresh that did not go through leaves the request to find out; a session that
    // moved on is found below.
  }
  if (!session.sameAs(accountDeletionSession())) {
    co_return deletionFailure<AccountDeletionConfirmation>(deletion_error::accountIdentityChanged);
  }
  DataOrFailure<AccountDeletionConfirmation> capability = co_await getDeletionConfirmation();
  co_return capability;
}

Task<DataOrFailure<AccountDeletionChallenge>> startTask(bool enrollment, std::string language) {
  using Result = DataOrFailure<AccountDeletionChallenge>;
  const AccountDeletionSession session = accountDeletionSession();
  if (session.clientId.empty() || session.sid.empty()) {
    co_return deletionFailure<AccountDeletionChallenge>(deletion_error::sessionConfirmationRequired);
  }
  const std::string path(enrollment ? AccountDeletionApiGateway::kEnrollStartPath : AccountDeletionApiGateway::kDeleteStartPath);
  Task<DataOrFailure<json::Json>> asking = accountConfirmationRequest(path, session, "POST", json::Json{{"language", language}});
  const DataOrFailure<json::Json> data = co_await asking;
  if (!data.isSuccess()) co_return data.failureAs<AccountDeletionChallenge>();
  const std::optional<std::string> base = deletionApiBase();
  std::optional<AccountDeletionChallenge> challenge =
      base ? AccountDeletionChallenge::fromJson(*data.data(), enrollment, *base) : std::nullopt;
  if (!challenge) {
    logCallFailure("deletion challenge start", "unusable challenge");
    co_return deletionFailure<AccountDeletionChallenge>(deletion_error::confirmationUnavailable);
  }
  co_return Result::data(std::move(*challenge));
}

Task<DataOrFailure<AccountDeletionStatus>> statusTask(AccountDeletionChallenge challenge) {
  using Result = DataOrFailure<AccountDeletionStatus>;
  const std::string path = text::withQuery(std::string(AccountDeletionApiGateway::kStatusPath),
                                           {{"challenge_id", challenge.challengeId}});
  Task<DataOrFailure<json::Json>> asking = accountConfirmationRequest(path, accountDeletionSession());
  const DataOrFailure<json::Json> data = co_await asking;
  if (!data.isSuccess()) co_return data.failureAs<AccountDeletionStatus>();
  std::optional<AccountDeletionStatus> status = AccountDeletionStatus::fromJson(*data.data(), challenge.purpose);
  if (!status) {
    logCallFailure("deletion challenge status", "unusable status");
    co_return deletionFailure<AccountDeletionStatus>(deletion_error::confirmationUnavailable);
  }
  co_return Result::data(std::move(*status));
}

Task<DataOrFailure<>> enrollTask(AccountDeletionChallenge challenge, std::string emailCode) {
  Task<DataOrFailure<json::Json>> asking =
      accountConfirmationRequest(std::string(AccountDeletionApiGateway::kEnrollCompletePath), accountDeletionSession(),
                                 "POST", json::Json{{"challenge_id", challenge.challengeId}, {"email_code", emailCode}});
  const DataOrFailure<json::Json> data = co_await asking;
  if (!data.isSuccess()) co_return data.failureAs<void>();
  const json::Json& answer = *data.data();
  if (answer.value("enrolled", json::Json()) != true ||
      answer.value("next", json::Json()) != "start_new_delete_confirmation") {
    logCallFailure("identity enrolment", "unusable answer");
    co_return deletionFailure(deletion_error::confirmationUnavailable);
  }
  co_return DataOrFailure<>();
}

// The one-time grant of a verified challenge: purpose "account_delete", "expires_in" 1 to
// 120 and a grant of the token form; none otherwise.
std::optional<std::string> grantOf(const json::Json& data) {
  if (data.value("purpose", json::Json()) != AccountDeletionChallenge::kDeletePurpose) return std::nullopt;
  auto expires = data.find("expires_in");
  if (expires == data.end() || !expires->is_number_integer()) return std::nullopt;
  const long long seconds = expires->get<long long>();
  if (seconds < 1 || seconds > 120) return std::nullopt;
  auto grant = data.find("deletion_grant");
  if (grant == data.end() || !grant->is_string() || !isUrlSafeToken43(grant->get_ref<const std::string&>())) {
    return std::nullopt;
  }
  return grant->get<std::string>();
}

Task<DataOrFailure<>> deleteTask(std::optional<AccountDeletionChallenge> challenge, AccountDeletionConfirmation capability,
                                 std::optional<std::string> password, AccountDeletionSession session) {
  std::optional<std::string> grant;
  if (challenge) {
    Task<DataOrFailure<json::Json>> completing = accountConfirmationRequest(
        std::string(AccountDeletionApiGateway::kDeleteCompletePath), session, "POST",
        json::Json{{"challenge_id", challenge->challengeId}});
    const DataOrFailure<json::Json> data = co_await completing;
    if (!data.isSuccess()) co_return data.failureAs<void>();
    grant = grantOf(*data.data());
    if (!grant) {
      logCallFailure("deletion grant", "unusable grant");
      co_return deletionFailure(deletion_error::confirmationRequired);
    }
    password.reset();
  }
  Future<DataOrFailure<>> deleting = MyAPI::deleteAccount(capability, session, std::move(password), std::move(grant));
  DataOrFailure<> deleted = co_await deleting;
  co_return deleted;
}

}  // namespace

AccountDeletionSession AccountDeletionApiGateway::currentSession() const { return accountDeletionSession(); }

Future<DataOrFailure<AccountDeletionConfirmation>> AccountDeletionApiGateway::capability() {
  return capabilityTask().future();
}

Future<DataOrFailure<AccountDeletionChallenge>> AccountDeletionApiGateway::start(bool enrollment, std::string language) {
  return startTask(enrollment, std::move(language)).future();
}

Future<DataOrFailure<AccountDeletionStatus>> AccountDeletionApiGateway::status(AccountDeletionChallenge challenge) {
  return statusTask(std::move(challenge)).future();
}

Future<DataOrFailure<>> AccountDeletionApiGateway::enroll(AccountDeletionChallenge challenge, std::string emailCode) {
  return enrollTask(std::move(challenge), std::move(emailCode)).future();
}

Future<DataOrFailure<>> AccountDeletionApiGateway::deleteAccount(std::optional<AccountDeletionChallenge> challenge,
                                                                 AccountDeletionConfirmation capability,
                                                                 std::optional<std::string> password,
                                                                 AccountDeletionSession session) {
  return deleteTask(std::move(challenge), std::move(capability), std::move(password), std::move(session)).future();
}

}  // namespace korvel::app
