// MyAPI's texts for users: what a failure of a backend call shows, as translated keys.

#include <algorithm>
#include <cctype>

#include "app/localization/app_texts.h"
#include "app/services/api/my_api.h"
#include "lib/json/reader.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

namespace http = toolkit::http;

namespace {

constexpr std::size_t kLongestShownText = 100;

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// How the transport describes a socket error ("SocketException: ...", "Connection refused"...).
bool isSocketErrorDescription(std::string_view text) {
  return containsAny(text, {"SocketException", "Connection refused", "Connection reset", "Network is unreachable",
                            "No route to host", "Broken pipe"});
}

// The key for a failure without an answer, by what the network did.
std::string unreachableKey(const http::HttpException& error) {
  const http::FailureCause cause = error.cause();
  switch (error.kind()) {
    case http::FailureKind::connectTimeout:
    case http::FailureKind::sendTimeout:
    case http::FailureKind::receiveTimeout:
      return "connection_timeout_please_try_again";
    case http::FailureKind::badCertificate:
      return "network_certificate_rejected";
    default:
      break;
  }
  // The server did answer, with more than the request takes: an unexpected answer, not a
  // missing connection.
  if (cause == http::FailureCause::responseTooLarge) return "unexpected_response";
  if (cause == http::FailureCause::hostLookup) return "network_host_lookup_failed";
  if (cause == http::FailureCause::tlsHandshake) return "network_tls_interrupted";
  if (cause == http::FailureCause::socket && error.transportError().osError == 111 /* ECONNREFUSED */) {
    return "network_connection_filtered";
  }
  if (cause == http::FailureCause::socket &&
      error.transportError().message.find("Connection refused") != std::string::npos) {
    return "network_connection_filtered";
  }
  return "no_connection_to_korvelvpn";
}

}  // namespace

std::string MyAPI::tr(std::string_view key) { return appText(key); }

std::string MyAPI::languageCode() {
  const auto& code = hooks().languageCode;
  std::string language = code ? code() : std::string();
  return language.empty() ? std::string("en") : language;
}

std::string MyAPI::_getErrorMessage(int status, bool isCheckPassword) {
  switch (status) {
    case 0:
      return tr("no_connection_to_korvelvpn");
    case 400:
      return tr("400_bad_request_incorrect_or_missing_parameters");
    case 401:
      return tr(isCheckPassword ? "invalid_email_or_password" : "401_unauthorized_invalid_or_expired_token");
    case 404:
      return tr("404_not_found_requested_resource_not_found");
    case 500:
      return tr("500_internal_server_error_unexpected_server_error");
    case 502:
    case 503:
    case 504:
      return tr("server_temporarily_unavailable");
    default:
      return std::to_string(status) + ": " + tr("unknown_error");
  }
}

std::string MyAPI::_formatErrorMessage(std::string_view text) {
  // A failure's text names the HTTP layer's kind as its one table spells it ("connect_timeout:
  // ..."); the other spellings are those of texts that reach us from elsewhere.
  using http::failureKindName;
  using Kind = http::FailureKind;
  if (containsAny(text, {failureKindName(Kind::connectTimeout), "connectTimeout", "connection timeout"})) {
    return tr("connection_timeout_please_try_again");
  }
  if (containsAny(text, {failureKindName(Kind::receiveTimeout), "took longer than", "receiveTimeout",
                         "receive timeout"})) {
    return tr("server_response_timeout_please_try_again");
  }
  if (containsAny(text, {failureKindName(Kind::sendTimeout), "sendTimeout", "send timeout"})) {
    return tr("request_timeout_please_try_again");
  }
  if (containsAny(text, {"Failed host lookup", "network"}) || isSocketErrorDescription(text)) {
    return tr("connection_error_check_internet");
  }
  if (text.size() <= kLongestShownText) return std::string(text);
  const std::string lower = text::asciiLower(text);
  if (lower.find("timeout") != std::string::npos) return tr("connection_timeout_please_try_again");
  if (containsAny(lower, {"connection", "network"})) return tr("connection_error_check_internet");
  return tr("unknown_error_2");
}

std::string MyAPI::formatErrorForUser(const http::HttpException& error) {
  if (std::optional<int> status = error.statusCode()) return _getErrorMessage(*status);
  return tr(unreachableKey(error));
}

std::string MyAPI::formatErrorForUser(const std::exception_ptr& error) {
  if (!error) return _formatErrorMessage("");
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::async::TimeoutException&) {
    return tr("server_response_timeout_please_try_again");
  } catch (const http::HttpException& e) {
    return formatErrorForUser(e);
  } catch (const std::string& text) {
    return _formatErrorMessage(text);
  } catch (const char* text) {
    return _formatErrorMessage(text);
  } catch (const std::exception& e) {
    return _formatErrorMessage(e.what());
  } catch (...) {
    return _formatErrorMessage(toolkit::async::describe(error));
  }
}

bool MyAPI::_isApiError(const json::Json& body) {
  if (body.is_string()) return _isApiError(body.get<std::string>());
  if (!body.is_object()) return false;
  auto status = body.find("status");
  return status != body.end() && status->is_string() && status->get<std::string>() == "error";
}

bool MyAPI::_isApiError(const std::string& body) {
  const json::Result<json::Json> decoded = json::parse(body);
  return decoded && decoded->is_object() && _isApiError(decoded.value());
}

}  // namespace korvel::app
