/*
 * Sends the two referral requests that come before the account has a referral, and sorts each HTTP
 * answer into a value or a failure. Both ask the sender for the answer whatever its status, then
 * check in a fixed order: a failed send is handed on, statuses from 500 up become failures through
 * serverFailure, and only then are lower statuses read as an answer about the install or the code.
 * The order matters because the last branch of each call accepts any status that reaches it.
 */
#include "app/services/checkout/referral/referral_attach.h"

#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/sharing/share_request.h"
#include "lib/log/log.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kTag = "API";

// A status of 500 or above is the backend failing, not an answer about the code.
template <class T>
DataOrFailure<T> serverFailure(const std::string& name, const http::Response& answer) {
  http::HttpException error = http::HttpException::badStatus(answer);
  // The text is built while the exception is still whole, since the return below moves it into the
  // exception pointer.
  std::string message = MyAPI::formatErrorForUser(error);
  logCallFailure(name, std::to_string(answer.statusCode) + " " + message);
  return DataOrFailure<T>::failure(std::move(message), std::make_exception_ptr(std::move(error)));
}

}  // namespace

// The last return takes every status not named above, so 400 and 404 both give unknownCode. So
// would 401 and 503, which is why attachReferralCode filters those out before it calls this.
ReferralAttachResult referralAttachResultFor(int status) {
  if (status >= 200 && status <= 299) return ReferralAttachResult::attached;
  if (status == 403) return ReferralAttachResult::ownCode;
  if (status == 409) return ReferralAttachResult::alreadyAttached;
  if (status == 422) return ReferralAttachResult::tooLate;
  return ReferralAttachResult::unknownCode;
}

toolkit::async::Task<DataOrFailure<ReferralDeferredMatch>> matchDeferredReferral(std::string installId, std::string platform) {
  const std::string name = "referral deferred match";
  log::debug(kTag, "📝 [API] " + name);
  toolkit::async::Task<DataOrFailure<http::Response>> sending = publicSend(
      {.name = name,
       .path = "/referral/deferred",
       .method = "POST",
       .data = json::Json{{"platform", std::move(platform)}, {"install_id", std::move(installId)}},
       .acceptHttpStatus = true});
  DataOrFailure<http::Response> sent = co_await sending;
  // The response may be dereferenced only past this check, as a failed send has none to read.
  if (!sent.isSuccess()) co_return sent.failureAs<ReferralDeferredMatch>();
  const http::Response& answer = *sent.data();
  const int status = answer.statusCode;
  // Tested before the branches below, or a 503 would end up at the last return as an unmatched
  // install with the reason "http_503".
  if (status >= 500) co_return serverFailure<ReferralDeferredMatch>(name, answer);
  // This is data, not a failure, so a caller that tests only isSuccess() must still look at the
  // status.
  if (status == 404 || status == 405) {
    log::debug(kTag, "✅ [API] " + name + ": unsupported");
    co_return DataOrFailure<ReferralDeferredMatch>::data({.status = ReferralDeferredStatus::unsupported});
  }
  if (status >= 200 && status <= 299) {
    // When there is no body to unwrap, a null JSON value goes through the same reader, so a 2xx
    // without content needs no branch of its own.
    ReferralDeferredMatch match = ReferralDeferredMatch::fromJson(_shareBody(answer.data).value_or(json::Json()));
    log::debug(kTag, std::string("✅ [API] ") + name + (match.status == ReferralDeferredStatus::matched ? ": matched" : ": unmatched"));
    co_return DataOrFailure<ReferralDeferredMatch>::data(std::move(match));
  }
  // Kept apart from the unmatched result below, because a rate limit says nothing about whether an
  // invitation exists for this install.
  if (status == 429) {
    logCallFailure(name, "429 rate_limited");
    co_return DataOrFailure<ReferralDeferredMatch>::failure("rate_limited", std::make_exception_ptr(http::HttpException::badStatus(answer)));
  }
  log::debug(kTag, "❌ [API] " + name + ": http_" + std::to_string(status));
  co_return DataOrFailure<ReferralDeferredMatch>::data(
      {.status = ReferralDeferredStatus::unmatched, .reason = "http_" + std::to_string(status)});
}

toolkit::async::Task<DataOrFailure<ReferralAttachResult>> attachReferralCode(std::string code,
                                                                             std::optional<std::string> installId,
                                                                             std::string source) {
  const std::string name = "referral attach";
  // The source is logged here because the next line moves it away; the code is left out of the
  // message.
  log::debug(kTag, "📝 [API] " + name + " (" + redactedForLog(source) + ")");
  json::Json body{{"code", std::move(code)}, {"source", std::move(source)}};
  // An absent id and an empty one are treated alike: the key is omitted, so the backend does not
  // receive an empty "install_id".
  if (installId && !installId->empty()) body["install_id"] = std::move(*installId);
  // The bearer form refreshes the token once after a 401 and tries once more; the answer of
  // that second try comes back whatever its status.
  toolkit::async::Task<DataOrFailure<http::Response>> sending =
      bearerSend({.name = name, .path = "/referral/attach", .method = "POST", .data = std::move(body), .acceptHttpStatus = true});
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<ReferralAttachResult>();
  const http::Response& answer = *sent.data();
  if (answer.statusCode >= 500) co_return serverFailure<ReferralAttachResult>(name, answer);
  // Taken out before the mapping, which would turn a session problem into unknownCode and blame
  // the code the user entered.
  if (answer.statusCode == 401) {
    logCallFailure(name, "401 after refresh");
    co_return DataOrFailure<ReferralAttachResult>::failure(MyAPI::tr("unauthorized_please_try_again"),
                                                           std::make_exception_ptr(http::HttpException::badStatus(answer)));
  }
  // A refusal is still a success of the call: a 409 gives data holding alreadyAttached, and
  // isSuccess() is true. Callers have to compare the value with attached.
  const ReferralAttachResult result = referralAttachResultFor(answer.statusCode);
  log::debug(kTag, "✅ [API] " + name + ": " + std::to_string(answer.statusCode));
  co_return DataOrFailure<ReferralAttachResult>::data(result);
}

}  // namespace korvel::app
