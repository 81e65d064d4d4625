/*
 * Sorts the exception behind a failed company call into a short reason code, then derives a
 * translation key and the properties of one event from it. Each test rethrows the exception_ptr
 * and catches by type, so the same failure can be examined several times. reason() runs the
 * special cases before the general ones, eventProperties() adds an error detail to its answer, and
 * report() sends the event before it returns the text. A null exception_ptr is answered before any
 * rethrow, as rethrowing null is undefined.
 */
#include "app/services/business/business_errors.h"

#include "app/services/business/business_request.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr const char* kFormatType = "FormatException";

// The message of a format error (the company API's own refusals and the account calls'
// "Sign in again"); none for any other failure.
std::optional<std::string> formatMessage(const std::exception_ptr& failure) {
  // Needs a non-null pointer; both callers check for null first. An AppException of another type
  // leaves the try without a return and ends at the nullopt below.
  try {
    std::rethrow_exception(failure);
  } catch (const toolkit::async::AppException& error) {
    if (error.typeName() == kFormatType) return error.message();
  } catch (...) {
  }
  return std::nullopt;
}

constexpr std::string_view kSwitchStopType = "AccountSwitchVpnStopException";

}  // namespace

std::optional<std::string> BusinessErrors::switchStopReason(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(failure);
  } catch (const toolkit::async::AppException& error) {
    const std::string& text = error.message();
    // For "AccountSwitchVpnStopException(timeout)" the prefix has 30 characters and the text 38,
    // so 38 - 30 - 1 = 7 characters, "timeout", are cut out. The prefix ends in "(" and the text
    // must end in ")", so the text is longer than the prefix and the length cannot drop below
    // zero.
    const std::string prefix = std::string(kSwitchStopType) + "(";
    if (error.typeName() != kSwitchStopType || !text.starts_with(prefix) || !text.ends_with(")")) return std::nullopt;
    return text.substr(prefix.size(), text.size() - prefix.size() - 1);
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<int> BusinessErrors::httpStatusOf(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(failure);
  } catch (const http::HttpException& error) {
    return error.statusCode();
  } catch (const BusinessRequestException& error) {
    return error.status();
  } catch (...) {
  }
  return std::nullopt;
}

bool BusinessErrors::isUnsupported(const std::exception_ptr& failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const http::HttpException& error) {
    return error.statusCode() == 404;
  } catch (...) {
  }
  // businessRequest uses this message for a reply that is no object, which counts as the API being
  // absent, just as a 404 does.
  return formatMessage(failure) == std::optional<std::string>("Business API unavailable");
}

std::string BusinessErrors::reason(const std::exception_ptr& failure) {
  if (!failure) return "unexpected";
  // Tested before the HTTP branch, which would otherwise name a 404 "http_404".
  if (isUnsupported(failure)) return "unsupported";
  // Every stop reason but "timeout" becomes "vpn_stop"; eventProperties keeps the exact one.
  if (const std::optional<std::string> stop = switchStopReason(failure)) return *stop == "timeout" ? "timeout" : "vpn_stop";
  try {
    std::rethrow_exception(failure);
  } catch (const toolkit::async::TimeoutException&) {
    return "timeout";
  } catch (const toolkit::channels::ChannelError&) {
    return "vpn_stop";
  } catch (const http::HttpException& error) {
    switch (error.kind()) {
      case http::FailureKind::connectionError:
      case http::FailureKind::connectTimeout:
      case http::FailureKind::receiveTimeout:
      case http::FailureKind::sendTimeout:
        return "network";
      default:
        break;
    }
    const std::optional<int> status = error.statusCode();
    return "http_" + (status ? std::to_string(*status) : std::string("unknown"));
  } catch (...) {
  }
  if (const std::optional<std::string> message = formatMessage(failure)) {
    if (*message == "Account changed") return "account_changed";
    if (*message == "Sign in required" || *message == "Sign in again") return "sign_in";
    if (*message == "Corporate API is not available on this server") return "unavailable";
    return "rejected";
  }
  return "unexpected";
}

std::string BusinessErrors::textKeyFor(const std::string& reason) {
  if (reason == "unsupported") return "business_unavailable_yet";
  if (reason == "timeout") return "accounts_switch_timeout";
  if (reason == "vpn_stop") return "business_error_vpn_stop";
  if (reason == "network") return "business_error_network";
  if (reason == "account_changed") return "business_error_account_changed";
  if (reason == "sign_in") return "business_error_sign_in";
  // Codes without a text of their own, such as "http_500", "unavailable" or "rejected", share this
  // one.
  return "business_error_generic";
}

json::Json BusinessErrors::eventProperties(const std::exception_ptr& failure, const std::string& action,
                                           const std::string& section) {
  json::Json properties{{"section", section}, {"action", action}, {"reason", reason(failure)}};
  if (!failure) return properties;
  if (const std::optional<std::string> stop = switchStopReason(failure)) {
    properties["error"] = *stop;
    return properties;
  }
  try {
    std::rethrow_exception(failure);
  } catch (const toolkit::channels::ChannelError& error) {
    properties["error"] = error.code();
  } catch (const http::HttpException& error) {
    // Without a reply there is no status, and "error" stays out of the event.
    if (const std::optional<int> status = error.statusCode()) properties["error"] = std::to_string(*status);
  } catch (...) {
    properties["error"] = toolkit::async::typeNameOf(failure);
  }
  return properties;
}

std::string BusinessErrors::report(const std::exception_ptr& failure, const std::string& action,
                                   const std::string& section, const toolkit::l10n::Localizations& texts) {
  AppActionEvents::send(kEvent, eventProperties(failure, action, section));
  return textFor(reason(failure), texts);
}

}  // namespace korvel::app
