#pragma once

// accountCallFailure: the result of an account call that threw, with the text the user sees:
//
//   if (error) co_return accountCallFailure<AccountInfo>(error);
//
// A superseded call is an expected failure coded "account_superseded"; a refresh that failed
// during the authorization retry gives the refresh's text; an HTTP error its status text
// (with bodyMessageFirst: the body's "message" when it has one); a time-out or transport
// failure the client's user text. Every other failure keeps the error as its cause.

#include <exception>
#include <string>

#include "app/services/call_results/data_or_failure.h"

namespace korvel::app {

struct AccountCallFailureText {
  std::string message;
  bool superseded = false;
};

AccountCallFailureText describeAccountCallFailure(const std::exception_ptr& error, bool bodyMessageFirst = false);

template <class T = void>
DataOrFailure<T> accountCallFailure(const std::exception_ptr& error, bool bodyMessageFirst = false) {
  AccountCallFailureText text = describeAccountCallFailure(error, bodyMessageFirst);
  if (text.superseded) return DataOrFailure<T>::expected(std::move(text.message), "account_superseded");
  return DataOrFailure<T>::failure(std::move(text.message), error);
}

}  // namespace korvel::app
