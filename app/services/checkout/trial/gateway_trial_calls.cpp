/*
 * Asks the backend about trials and reduces whatever comes back to a plain value. Both calls
 * follow one path: note the account revision, send through sendTrialRead, let countedBody decide
 * whether the answer still applies, remember the analytics owner, then read the fields. The
 * revision must be taken before the first suspension, because the user can sign out or switch
 * accounts while the request is under way. Exceptions end inside the calls and become the same
 * result as a refusal.
 */
#include "app/services/checkout/trial/gateway_trial_calls.h"

#include <string>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kTag = "API";
// Trial answers are a handful of fields.
constexpr std::size_t kTrialReplyBytes = 64 * 1024;

// The answer's body when it still counts for the revision: a token held, the same account
// revision, status 200 and an object body; null otherwise.
const json::Json* countedBody(const DataOrFailure<http::Response>& sent, int revision) {
  // The success test comes first because the response is dereferenced below. If the revision was 4
  // at sending and is 5 now, the answer belongs to an earlier account state and is dropped.
  if (!sent.isSuccess() || !MyAPI::hasAccessToken() || MyAPI::accountRevision().value() != revision) return nullptr;
  const http::Response& response = *sent.data();
  if (response.statusCode != 200 || !response.data.is_object()) return nullptr;
  return &response.data;
}

// A non-empty "client_id" of the data names the trial analytics owner for the revision.
void rememberOwner(const json::Json& data) {
  const json::Json* id = json::presentMember(data, "client_id");
  // A missing or empty id leaves the remembered owner as it was.
  if (id == nullptr) return;
  std::string owner = json::valueText(*id);
  if (!owner.empty()) MyAPI::rememberTrialAnalyticsOwner(std::move(owner));
}

toolkit::async::Task<DataOrFailure<http::Response>> sendTrialRead(std::string name, std::string path,
                                                                    std::optional<int> termMonths) {
  // With acceptHttpStatus a 503 arrives as a success carrying that status, so callers have to
  // check the status themselves; countedBody does it for them.
  ServiceCall call{.name = std::move(name),
                   .path = std::move(path),
                   .maxResponseBytes = kTrialReplyBytes,
                   .acceptHttpStatus = true};
  if (termMonths) call.queryParameters.emplace_back("term_months", std::to_string(*termMonths));
  toolkit::async::Task<DataOrFailure<http::Response>> sending = bearerSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;
  co_return sent;
}

// The test for a value comes first, so an empty optional is never dereferenced. Other terms are
// not rounded: 24 gives false.
bool sentTerm(std::optional<int> months) { return months && (*months == 3 || *months == 6 || *months == 12); }

}  // namespace

toolkit::async::Task<std::optional<GatewayTrialOffer>> gatewayTrialOffer(GatewayTrialOfferArgs args) {
  if (!MyAPI::hasAccessToken()) co_return std::nullopt;
  // Compared again after the await; read any later, it would match whatever account is signed in
  // by then.
  const int revision = MyAPI::accountRevision().value();
  log::debug(kTag, "📝 [API] gatewayTrialOffer");
  try {
    toolkit::async::Task<DataOrFailure<http::Response>> sending =
        sendTrialRead("gatewayTrialOffer", "/subscriptions/recurring/trial",
                      sentTerm(args.termMonths) ? args.termMonths : std::nullopt);
    DataOrFailure<http::Response> sent = co_await sending;
    // Split from the countedBody test because only a success has a response whose status can be
    // logged.
    if (!sent.isSuccess()) {
      log::debug(kTag, "❌ [API] gatewayTrialOffer: " + redactedForLog(sent.message().value_or("")));
      co_return std::nullopt;
    }
    const json::Json* body = countedBody(sent, revision);
    if (body == nullptr) {
      // This line can show status 200 as well, when the token, the revision or a body that is no
      // object was the reason.
      log::debug(kTag, "❌ [API] gatewayTrialOffer: status " + std::to_string(sent.data()->statusCode));
      co_return std::nullopt;
    }
    const json::Json* data = json::objectMember(*body, "data");
    if (data == nullptr) co_return std::nullopt;
    // Runs before the offer is read, so the owner is kept even when the data holds no offer.
    // Nothing suspends between the revision check and here, so the id goes to the revision that
    // was checked.
    rememberOwner(*data);
    std::optional<GatewayTrialOffer> offer = GatewayTrialOffer::fromJson(*data);
    log::debug(kTag, offer ? "✅ [API] gatewayTrialOffer: " + std::to_string(offer->months) + "m"
                           : std::string("✅ [API] gatewayTrialOffer: none"));
    co_return offer;
  } catch (...) {
    log::debug(kTag, "💥 [API] gatewayTrialOffer: " + redactedForLog(MyAPI::formatErrorForUser(std::current_exception())));
    co_return std::nullopt;
  }
}

toolkit::async::Task<TrialWelcomeEligibility> trialWelcomeEligibility() {
  // The defaults, not eligible with the window on, serve as the answer of each early exit.
  const TrialWelcomeEligibility none;
  if (!MyAPI::hasAccessToken()) co_return none;
  const int revision = MyAPI::accountRevision().value();
  try {
    toolkit::async::Task<DataOrFailure<http::Response>> sending =
        sendTrialRead("trialWelcomeEligibility", "/subscriptions/trial-eligibility", std::nullopt);
    DataOrFailure<http::Response> sent = co_await sending;
    const json::Json* body = countedBody(sent, revision);
    if (body == nullptr) co_return none;
    const json::Json* data = json::objectMember(*body, "data");
    if (data == nullptr) co_return none;
    rememberOwner(*data);
    const json::Json* eligible = json::anyMember(*data, "eligible");
    const json::Json* window = json::presentMember(*data, "offer_window");
    // An absent "offer_window" gives an empty text, which is neither "false" nor "0", so the
    // window stays on.
    const std::string windowText = window != nullptr ? json::valueText(*window) : std::string();
    // The two fields are judged independently: "eligible" must be a real boolean, so "yes" counts
    // as false, while the window can be switched off whatever the eligibility is.
    co_return TrialWelcomeEligibility{
        .eligible = json::isText(json::anyMember(*body, "status"), "success") && eligible != nullptr &&
                    eligible->is_boolean() && eligible->get<bool>(),
        .offerWindow = windowText != "false" && windowText != "0"};
  } catch (...) {
    log::debug(kTag, "💥 [API] trialWelcomeEligibility: " +
                         redactedForLog(MyAPI::formatErrorForUser(std::current_exception())));
    co_return none;
  }
}

// Nothing is cached: while signed in, each call sends a request of its own, so a caller that needs
// both parts should ask trialWelcomeEligibility once. It remembers the analytics owner in the same
// way.
toolkit::async::Task<bool> trialWelcomeEligible() {
  toolkit::async::Task<TrialWelcomeEligibility> asking = trialWelcomeEligibility();
  const TrialWelcomeEligibility answer = co_await asking;
  co_return answer.eligible;
}

}  // namespace korvel::app
