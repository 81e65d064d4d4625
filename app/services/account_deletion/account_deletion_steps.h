#pragma once

// AccountDeletionSteps: the backend steps one account deletion flow runs, in the flow's
// terms. AccountDeletionApiGateway is the one implementation the program uses; the flow's
// own tests stand a scripted one in its place to drive stages and deadlines on virtual time.

#include <optional>
#include <string>

#include "app/models/account_deletion/account_deletion_challenge.h"
#include "app/models/account_deletion/account_deletion_confirmation.h"
#include "app/models/account_deletion/account_deletion_session.h"
#include "app/models/account_deletion/account_deletion_status.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AccountDeletionSteps {
 public:
  virtual ~AccountDeletionSteps() = default;

  // The current session of the API client.
  virtual AccountDeletionSession currentSession() const = 0;
  // The deletion capability, after making sure the access token is fresh.
  virtual toolkit::async::Future<DataOrFailure<AccountDeletionConfirmation>> capability() = 0;
  // Starts an enrolment or a deletion challenge in the language given.
  virtual toolkit::async::Future<DataOrFailure<AccountDeletionChallenge>> start(bool enrollment, std::string language) = 0;
  // The challenge's status.
  virtual toolkit::async::Future<DataOrFailure<AccountDeletionStatus>> status(AccountDeletionChallenge challenge) = 0;
  // Completes an identity enrolment with the e-mail code.
  virtual toolkit::async::Future<DataOrFailure<>> enroll(AccountDeletionChallenge challenge, std::string emailCode) = 0;
  // Deletes the account: with a challenge its one-time grant first, else with the password
  // (or no proof in the legacy mode); success means the account is gone and torn down here.
  virtual toolkit::async::Future<DataOrFailure<>> deleteAccount(std::optional<AccountDeletionChallenge> challenge,
                                                                AccountDeletionConfirmation capability,
                                                                std::optional<std::string> password,
                                                                AccountDeletionSession session) = 0;
};

}  // namespace korvel::app
