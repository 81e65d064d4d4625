/*
 * Runs the requests of the account's referral programme and reads their answers into models. The
 * lists share listCall and the settings share settingsCall; both log the start, send through
 * shareRequestAs with a reader, and pass the outcome through logged. The summary takes another
 * path, callerAccountSend, because it is bound to an account scope, and so it sorts the status and
 * picks the error text itself. A successful answer without a readable summary or payout gives an
 * empty model, not a failure.
 */
#include "app/services/checkout/referral/referral_calls.h"

#include <chrono>
#include <exception>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/sharing/share_request.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kTag = "API";
// Sent with offset 0, and no further page is asked for, so entries beyond the backend's first page
// of 100 do not appear in the lists.
constexpr const char* kListLimit = "100";

// Shared by getReferralSummary and settingsCall, so a settings change whose answer holds no
// readable summary also succeeds with the empty one.
ReferralSummary summaryOf(const json::Json& body) { return ReferralSummary::fromJson(body).value_or(ReferralSummary::empty()); }

// Takes the result and gives it back unchanged, so it can wrap a co_return. The message is
// dereferenced only in the failure branch, and it is redacted first because it may come from the
// backend's body.
template <class T>
DataOrFailure<T> logged(const std::string& name, DataOrFailure<T> result) {
  if (result.isSuccess()) {
    log::debug(kTag, "✅ [API] " + name);
  } else {
    log::debug(kTag, "❌ [API] " + name + ": " + redactedForLog(*result.message()));
  }
  return result;
}

// The strings are taken by value because the public functions return this task without awaiting
// it: references to their temporary arguments would dangle once the coroutine resumes.
template <class T>
toolkit::async::Task<DataOrFailure<std::vector<T>>> listCall(std::string name, std::string path) {
  log::debug(kTag, "📝 [API] " + name);
  // An item that its model cannot read is dropped without failing the call: three items, one of
  // them without a valid date, give a list of two.
  std::function<std::vector<T>(const json::Json&)> read = [](const json::Json& body) {
    return _referralList<T>(body, [](const json::Json& item) { return T::fromJson(item); });
  };
  ServiceCall call{.name = name, .path = std::move(path)};
  // The choice hangs on the log name, which must stay equal to the text getReferralPayouts passes.
  // Renaming it in one place only would add paging parameters to the payouts request.
  if (name != "referral payouts") call.queryParameters = {{"limit", kListLimit}, {"offset", "0"}};
  toolkit::async::Task<DataOrFailure<std::vector<T>>> sending = shareRequestAs<std::vector<T>>(std::move(call), std::move(read));
  co_return logged(name, co_await sending);
}

// Sends just the key it is given, but reads the answer as a whole summary, so the caller can
// replace the one it holds.
toolkit::async::Task<DataOrFailure<ReferralSummary>> settingsCall(std::string name, json::Json body, ShareStatusText texts) {
  log::debug(kTag, "📝 [API] " + name);
  toolkit::async::Task<DataOrFailure<ReferralSummary>> sending = shareRequestAs<ReferralSummary>(
      {.name = name, .path = "/referral/settings", .method = "PUT", .data = std::move(body)}, summaryOf, std::move(texts));
  co_return logged(name, co_await sending);
}

}  // namespace

// The local static is initialised once, even with several threads calling, so two answers without
// a payout in one run carry the same requestedAt. The cast brings the clock's own tick to the
// duration the model stores.
const ReferralPayout& _emptyPayout() {
  static const ReferralPayout payout{
      .requestedAt = std::chrono::time_point_cast<time::Duration>(std::chrono::system_clock::now())};
  return payout;
}

toolkit::async::Task<DataOrFailure<ReferralSummary>> getReferralSummary(GetReferralSummaryArgs args) {
  const std::string name = "referral summary";
  log::debug(kTag, "📝 [API] " + name);
  // Settled before anything is awaited, so the request is held against the account that was
  // current here, not the one signed in when the answer arrives.
  AccountRequestScope scope = args.accountScope ? *args.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
  toolkit::async::Task<DataOrFailure<http::Response>> sending = callerAccountSend(
      {.name = name,
       .path = "/referral",
       .acceptHttpStatus = true,
       .accountScope = std::move(scope),
       .isCurrent = std::move(args.isCurrent),
       .mapError = [](const std::exception_ptr& error) -> std::optional<CallFailure> {
         // Covers errors of the send itself. A refused status is not one of them, because
         // acceptHttpStatus lets it through as an answer to be sorted after the await.
         return CallFailure{.message = MyAPI::formatErrorForUser(error)};
       }});
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return logged(name, sent.failureAs<ReferralSummary>());
  const http::Response& answer = *sent.data();
  // Unwrapped before the status is tested, as both the refusal's message and the summary are read
  // from it.
  const json::Json body = _shareBody(answer.data).value_or(json::Json());
  if (answer.statusCode < 200 || answer.statusCode > 299) {
    // The status's text is only the fallback: a 403 whose body has the message "Closed" gives
    // "Closed". Going through valueText lets a message that is not a string be used as well.
    std::string message = MyAPI::_getErrorMessage(answer.statusCode);
    if (const json::Json* text = json::presentMember(body, "message")) message = json::valueText(*text);
    co_return logged(name, DataOrFailure<ReferralSummary>::failure(
                               std::move(message), std::make_exception_ptr(http::HttpException::badStatus(answer))));
  }
  co_return logged(name, DataOrFailure<ReferralSummary>::data(summaryOf(body)));
}

toolkit::async::Task<DataOrFailure<std::vector<ReferralPayout>>> getReferralPayouts() {
  return listCall<ReferralPayout>("referral payouts", "/referral/payouts");
}

toolkit::async::Task<DataOrFailure<std::vector<ReferralReward>>> getReferralRewards() {
  return listCall<ReferralReward>("referral rewards", "/referral/rewards");
}

toolkit::async::Task<DataOrFailure<std::vector<ReferralPerson>>> getReferralPeople() {
  return listCall<ReferralPerson>("referral people", "/referral/people");
}

// Success carries no payout, so a caller showing the list has to load it again to see the new
// state.
toolkit::async::Task<DataOrFailure<>> cancelReferralPayout(std::int64_t payoutId) {
  const std::string name = "referral payout cancel";
  log::debug(kTag, "📝 [API] " + name);
  toolkit::async::Task<DataOrFailure<>> sending = shareRequestDone(
      {.name = name, .path = "/referral/payouts/" + std::to_string(payoutId), .method = "DELETE"});
  co_return logged(name, co_await sending);
}

toolkit::async::Task<DataOrFailure<ReferralSummary>> setReferralInviteePromo(bool on) {
  return settingsCall("referral invitee promo", json::Json{{"invitee_promo", on}}, {});
}

toolkit::async::Task<DataOrFailure<ReferralSummary>> setReferralInvitePlan(std::string plan) {
  return settingsCall("referral invite plan", json::Json{{"invite_plan", std::move(plan)}},
                      [](int status, const json::Json&) -> std::optional<std::string> {
                        // These two statuses have their own texts; returning nullopt hands any
                        // other, such as 403, back to the shared rules for refusals.
                        if (status == 409) return MyAPI::tr("invite_tariff_unavailable_error");
                        if (status == 400) return MyAPI::tr("invite_tariff_error");
                        return std::nullopt;
                      });
}

toolkit::async::Task<DataOrFailure<ReferralPayout>> requestReferralPayout(std::string destination, std::string method,
                                                                          double amount) {
  const std::string name = "referral payout request";
  // Logs the redacted method before it is moved into the body; the destination and the amount are
  // kept out of the line.
  log::debug(kTag, "📝 [API] " + name + " (" + redactedForLog(method) + ")");
  json::Json body = json::Json::object();
  body["amount"] = amount;
  body["method"] = std::move(method);
  body["destination"] = std::move(destination);
  // The payout reader needs "requested_at", so an answer with an id but no valid date also falls
  // back to _emptyPayout(). Its id of 0 names no payout of this answer and should not be passed to
  // cancelReferralPayout.
  toolkit::async::Task<DataOrFailure<ReferralPayout>> sending = shareRequestAs<ReferralPayout>(
      {.name = name, .path = "/referral/payouts", .method = "POST", .data = std::move(body)},
      [](const json::Json& answer) { return ReferralPayout::fromJson(answer).value_or(_emptyPayout()); },
      [](int status, const json::Json&) -> std::optional<std::string> {
        if (status == 409) return MyAPI::tr("referral_payout_no_balance");
        return std::nullopt;
      });
  co_return logged(name, co_await sending);
}

}  // namespace korvel::app
