#pragma once

// AccountDeletionApiGateway: the backend steps of an account deletion over the API client
// (capability, challenge start, status, enrolment, deletion with its proof). Stateless; every
// result is a DataOrFailure with a deletion error code, never an exception.
//
//   AccountDeletionApiGateway gateway;
//   DataOrFailure<AccountDeletionChallenge> c = co_await gateway.start(false, "en");

#include "app/services/account_deletion/account_deletion_steps.h"

namespace korvel::app {

class AccountDeletionApiGateway final : public AccountDeletionSteps {
 public:
  static constexpr std::string_view kDeleteStartPath = "/account/delete/reauth/start";
  static constexpr std::string_view kEnrollStartPath = "/account/oauth-identity/enroll/start";
  static constexpr std::string_view kStatusPath = "/account/delete/reauth/status";
  static constexpr std::string_view kEnrollCompletePath = "/account/oauth-identity/enroll/complete";
  static constexpr std::string_view kDeleteCompletePath = "/account/delete/reauth/complete";

  AccountDeletionSession currentSession() const override;
  toolkit::async::Future<DataOrFailure<AccountDeletionConfirmation>> capability() override;
  // Refused without a request ("session_confirmation_required") when the access token names
  // no client id or no session id.
  toolkit::async::Future<DataOrFailure<AccountDeletionChallenge>> start(bool enrollment, std::string language) override;
  toolkit::async::Future<DataOrFailure<AccountDeletionStatus>> status(AccountDeletionChallenge challenge) override;
  toolkit::async::Future<DataOrFailure<>> enroll(AccountDeletionChallenge challenge, std::string emailCode) override;
  // With a challenge: its completion must give a grant ("confirmation_required" otherwise),
  // which goes straight to MyAPI::deleteAccount and is never kept.
  toolkit::async::Future<DataOrFailure<>> deleteAccount(std::optional<AccountDeletionChallenge> challenge,
                                                        AccountDeletionConfirmation capability,
                                                        std::optional<std::string> password,
                                                        AccountDeletionSession session) override;
};

}  // namespace korvel::app
