/*
 * Turns an enrollment's stored exception into one of four known refusals or into a short reason
 * text. One function needs an HTTP failure with an answer and compares status and message; the
 * other rethrows the exception and lets its type, then its content, choose the wording. The two
 * share no state and do not call each other.
 */
#include "app/services/draxo/enroll/draxo_enrollment_refusal.h"

#include "app/services/draxo/backend/draxo_reply_body.h"
#include "app/services/draxo/backend/draxo_request_errors.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

std::optional<DraxoRefusal> draxoRefusalOf(const std::exception_ptr& error) {
  const http::HttpException* failure = http::asHttpException(error);
  if (failure == nullptr || !failure->response()) return std::nullopt;
  const http::Response& answer = *failure->response();
  // An answer not yet parsed is wrapped as a JSON string, so the decoder receives a JSON value
  // either way.
  json::Json body = decodeDraxoReplyBody(answer.decodedAsJson ? answer.data : json::Json(answer.body));
  if (!body.is_object()) return std::nullopt;
  const auto message = body.find("message");
  if (message == body.end() || !message->is_string()) return std::nullopt;
  // The view points into `body`, which must therefore outlive the comparisons below, and these are
  // exact and case-sensitive.
  const std::string_view text = text::trim(message->get_ref<const std::string&>());
  if (answer.statusCode == 403) {
    if (text == "Device key is revoked or unavailable" || text == "Device revoked") return DraxoRefusal::deviceRevoked;
    if (text == "Device authorization expired") return DraxoRefusal::authorizationExpired;
  } else if (answer.statusCode == 409) {
    if (text == "DRAXO node is not ready") return DraxoRefusal::nodeNotReady;
    if (text == "Service is not active") return DraxoRefusal::serviceInactive;
  }
  return std::nullopt;
}

std::string draxoFailureReason(const std::exception_ptr& error) {
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::channels::ChannelError& e) {
    return "platform error " + e.code();
  } catch (const DraxoFormatException& e) {
    // A format error with another message leaves the try block and ends as its type name.
    if (e.message() == kDraxoResponseMessage) return "invalid response from the server";
  } catch (const http::HttpException& e) {
    // Asked before the status, because an answer may have arrived and still be unparsable: a 200
    // with a broken body reads as an invalid response, not as "HTTP 200".
    const auto* inner = std::any_cast<std::exception_ptr>(&e.error());
    if (inner != nullptr && *inner && toolkit::async::typeNameOf(*inner) == "FormatException") {
      return "invalid response from the server";
    }
    if (e.response()) return "server refused it (HTTP " + std::to_string(e.response()->statusCode) + ")";
    return "no answer from the server (" + std::string(http::failureKindName(e.kind())) + ")";
  } catch (const SessionRefreshFailed& e) {
    if (e.outcome() == RefreshOutcome::unreachable) return "no answer from the server (session refresh)";
    return std::string("session could not be renewed (") + refreshOutcomeName(e.outcome()) + ")";
  } catch (const toolkit::async::TimeoutException&) {
    return "timed out";
  } catch (...) {
  }
  return toolkit::async::typeNameOf(error);
}

}  // namespace korvel::app
