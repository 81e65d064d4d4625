/*
 * Describes a caught exception in a short text, without quoting messages and bodies unfiltered.
 * failureReason gives a plain sentence chosen by the exception's type; failureDetail adds the
 * masked message, a hint of the response body and the app's own stack frame. Both take the API
 * hosts as a parameter, with overloads that fill in ApiEndpoint::hosts(). Free text passes through
 * safeDetailText, which masks before it shortens.
 */
#include "app/services/draxo/failure/draxo_failure_reason.h"

#include <regex>

#include "app/services/api_base/api_endpoint.h"
#include "app/utils/connection_text_scrub.h"
#include "app/services/draxo/failure/draxo_failure_types.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

using toolkit::async::AppException;
using toolkit::channels::ChannelError;
using toolkit::http::FailureCause;
using toolkit::http::FailureKind;
using toolkit::http::HttpException;

namespace {

// Rethrows the exception and catches it by type, which also accepts classes derived from T. An
// empty pointer must be turned away first, because rethrowing it is undefined behaviour.
template <class T>
const T* as(const std::exception_ptr& error) {
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const T& e) {
    return &e;  // the exception object lives as long as the exception_ptr
  } catch (...) {
  }
  return nullptr;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool isFormatError(const std::exception_ptr& error) {
  const AppException* app = as<AppException>(error);
  // The kind is told by the type name, not the C++ class, so an error that passes here need not be
  // a DraxoFormatException; failureDetail casts again before it reads an offset or a source.
  return app != nullptr && app->typeName() == "FormatException";
}

bool innerIsFormatError(const HttpException& http) {
  // The pointer form of any_cast gives null, instead of throwing, when the error holds something
  // else or nothing.
  const std::exception_ptr* inner = std::any_cast<std::exception_ptr>(&http.error());
  return inner != nullptr && isFormatError(*inner);
}

// Platforms number the same socket error differently, so each class lists several codes: a refused
// connection is 111 on Linux and 10061 on Windows. A code outside the lists is kept as "socket
// 13", and 0 gives plain "socket".
std::string osErrorClass(int code) {
  switch (code) {
    case 61:
    case 111:
    case 10061:
      return "refused";
    case 54:
    case 104:
    case 10054:
      return "reset";
    case 50:
    case 51:
    case 65:
    case 100:
    case 101:
    case 113:
    case 10050:
    case 10051:
    case 10065:
      return "unreachable";
    case 60:
    case 110:
    case 10060:
      return "timeout";
    default:
      break;
  }
  return code == 0 ? "socket" : "socket " + std::to_string(code);
}

std::string noAnswerClass(const HttpException& http) {
  const toolkit::http::TransportError& transport = http.transportError();
  if (toolkit::http::isSocketCause(transport.cause)) {
    // Lookup failures are picked out before the error number is used, by cause or by message,
    // since osErrorClass has no "dns" class.
    if (transport.cause == FailureCause::hostLookup || contains(transport.message, "Failed host lookup") ||
        contains(transport.message, "No address associated")) {
      return "dns";
    }
    return osErrorClass(transport.osError);
  }
  if (transport.cause == FailureCause::tlsHandshake || http.kind() == FailureKind::badCertificate) return "tls";
  switch (http.kind()) {
    case FailureKind::connectTimeout:
    case FailureKind::sendTimeout:
    case FailureKind::receiveTimeout:
      return "timeout";
    default:
      break;
  }
  // For failures that carry no socket cause, the exception's own message is the last place a
  // failed lookup can show.
  return contains(http.message(), "Failed host lookup") ? "dns" : "other";
}

std::string hostOf(const HttpException& http) {
  if (!http.requestOptions()) return "";
  const std::optional<text::Url> url = text::Url::parse(http.requestOptions()->url());
  return url ? std::string(url->bareHost()) : std::string();
}

const char* outcomeName(RefreshOutcome outcome) { return refreshOutcomeName(outcome); }

// Like std::regex_replace, but the replacement is worked out from each match. `last` marks the end
// of the previous match: the text between two matches is copied unchanged, and the rest follows
// after the loop.
std::string replaceRuns(const std::string& text, const std::regex& pattern,
                        const std::function<std::string(const std::string&)>& replace) {
  std::string out;
  std::size_t last = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    const std::size_t at = static_cast<std::size_t>(it->position());
    out.append(text, last, at - last);
    out += replace(it->str());
    last = at + static_cast<std::size_t>(it->length());
  }
  out.append(text, last, std::string::npos);
  return out;
}

bool isIpv6(std::string_view candidate) {
  // The zone is cut off before parsing, so "fe80::1%eth0" is judged as "fe80::1". The colon test
  // keeps a plain IPv4 address from counting here.
  const std::string_view address = candidate.substr(0, candidate.find('%'));
  if (address.find(':') == std::string_view::npos) return false;
  return toolkit::io::net::IpAddress::parse(address).has_value();
}

}  // namespace

const char* refreshOutcomeName(RefreshOutcome outcome) {
  switch (outcome) {
    case RefreshOutcome::failed:
      return "failed";
    case RefreshOutcome::refreshed:
      return "refreshed";
    case RefreshOutcome::sessionEnded:
      return "sessionEnded";
    case RefreshOutcome::unreachable:
      return "unreachable";
  }
  // Reached only by a value outside the named outcomes.
  return "failed";
}

std::string DraxoFailureReason::noAnswerHint(const HttpException& error, const std::vector<std::string>& apiHosts) {
  const std::string host = hostOf(error);
  if (host.empty()) return "";
  bool known = false;
  for (const std::string& api : apiHosts) known = known || text::equalsIgnoringAsciiCase(api, host);
  // The host is named only when it is one of the API's own, compared without regard to case; a
  // request to any other host adds nothing. The hint starts with a space because it is appended
  // directly to the sentence.
  if (!known) return "";
  return " [" + noAnswerClass(error) + " @ " + host + "]";
}

std::string DraxoFailureReason::failureReason(const std::exception_ptr& error) {
  return failureReason(error, ApiEndpoint::hosts());
}

std::string DraxoFailureReason::failureReason(const std::exception_ptr& error,
                                              const std::vector<std::string>& apiHosts) {
  if (const ChannelError* channel = as<ChannelError>(error)) return "platform error " + channel->code();
  // Only the format error with exactly this message is blamed on the server. Other format errors
  // fall through to their type name at the end.
  if (isFormatError(error) && as<AppException>(error)->message() == kDraxoResponseFormat) {
    return "invalid response from the server";
  }
  if (const HttpException* http = as<HttpException>(error)) {
    // Must come before the status check: an unreadable body can arrive with status 200, which
    // would then read "server refused it (HTTP 200)".
    if (innerIsFormatError(*http)) return "invalid response from the server";
    if (const std::optional<int> status = http->statusCode()) {
      return "server refused it (HTTP " + std::to_string(*status) + ")";
    }
    return "no answer from the server (" + std::string(toolkit::http::failureKindName(http->kind())) + ")" +
           noAnswerHint(*http, apiHosts);
  }
  if (const SessionRefreshFailed* refresh = as<SessionRefreshFailed>(error)) {
    if (refresh->outcome() == RefreshOutcome::unreachable) return "no answer from the server (session refresh)";
    return std::string("session could not be renewed (") + outcomeName(refresh->outcome()) + ")";
  }
  if (as<toolkit::async::TimeoutException>(error) != nullptr) return "timed out";
  return toolkit::async::typeNameOf(error);
}

std::string DraxoFailureReason::failureDetail(const std::exception_ptr& error,
                                              const std::vector<DraxoStackFrame>& stack) {
  return failureDetail(error, stack, ApiEndpoint::hosts());
}

std::string DraxoFailureReason::failureDetail(const std::exception_ptr& error,
                                              const std::vector<DraxoStackFrame>& stack,
                                              const std::vector<std::string>& apiHosts) {
  std::string detail;
  // Null for anything but an AppException. It is used only in the format error branch, where
  // isFormatError has already shown that the cast succeeds.
  const AppException* app = as<AppException>(error);
  if (const toolkit::async::StateError* state = as<toolkit::async::StateError>(error)) {
    detail = "StateError: " + safeDetailText(state->message(), 100);
  } else if (isFormatError(error)) {
    detail = "FormatException: " + safeDetailText(app->message(), 100);
    if (const DraxoFormatException* format = as<DraxoFormatException>(error)) {
      if (format->offset()) detail += " (offset " + std::to_string(*format->offset()) + ")";
      detail += sourceHead(format->source());
    }
  } else if (as<ChannelError>(error) != nullptr || as<HttpException>(error) != nullptr ||
             as<SessionRefreshFailed>(error) != nullptr || as<toolkit::async::TimeoutException>(error) != nullptr) {
    // These types get the fixed sentence instead of their message, so the message itself is not
    // quoted.
    detail = failureReason(error, apiHosts);
  } else {
    detail = toolkit::async::typeNameOf(error) + ": " + safeDetailText(toolkit::async::messageOf(error), 100);
  }
  if (const std::optional<std::string> frame = appFrame(stack)) detail += " @" + *frame;
  return detail;
}

std::string DraxoFailureReason::maskIpv6(std::string_view text) {
  // Deliberately wide: any run with two colons is a candidate, and isIpv6 decides. A time such as
  // "12:30:45" matches the pattern, fails to parse and is returned unchanged.
  static const std::regex kCandidate(R"([0-9A-Fa-f:]*:[0-9A-Fa-f:]*:[0-9A-Fa-f:.]*(?:%[0-9A-Za-z]+)?)");
  return replaceRuns(std::string(text), kCandidate, [](const std::string& match) {
    std::string candidate = match;
    // Punctuation after an address is caught by the pattern, so trailing colons and dots are
    // dropped one at a time until the rest parses. "fe80::1:" fails, "fe80::1" succeeds, and the
    // dropped colon is put back, giving "<ip>:". Any other last character ends the attempt.
    while (true) {
      if (isIpv6(candidate)) return "<ip>" + match.substr(candidate.size());
      if (candidate.empty() || (candidate.back() != ':' && candidate.back() != '.')) return match;
      candidate.pop_back();
    }
  });
}

std::string DraxoFailureReason::safeDetailText(std::string_view input, std::size_t limit) {
  // Matches by shape only, without checking the range of each part, so a four-part version number
  // is masked too.
  static const std::regex kIpv4(R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)");
  static const std::regex kLongRun(R"([A-Za-z0-9+/=_\-]{16,})");
  // The backslashes are doubled so that the regex reads the escapes itself; a real zero byte in
  // the literal would end the pattern there.
  static const std::regex kControls("[\\x00-\\x1f\\x7f]+");
  std::string text = scrubConnectionText(input);
  text = maskIpv6(text);
  text = std::regex_replace(text, kIpv4, "<ip>");
  text = replaceRuns(text, kLongRun, [](const std::string& run) {
    // A long run of just letters, "_" and "-" is kept, so names like "ConnectionRefusedError" stay
    // readable. One digit, "+", "/" or "=" is enough to redact the whole run.
    const bool secretLike = run.find_first_of("0123456789+/=") != std::string::npos;
    return secretLike ? std::string("<redacted>") : run;
  });
  text = std::regex_replace(text, kControls, " ");
  text = std::string(text::trim(text));
  // Cutting comes last: done earlier, it could leave a piece of a long run under 16 characters,
  // which the pattern would no longer catch. The limit counts code points, and the ellipsis comes
  // on top of it.
  if (text::codePointCount(text) > limit) text = std::string(text::firstCodePoints(text, limit)) + "…";
  return text;
}

std::string DraxoFailureReason::sourceHead(const std::optional<std::string>& source) {
  // No source adds nothing, while a source of only white space is reported as an empty body.
  if (!source) return "";
  const std::string_view trimmed = text::trimStart(*source);
  if (trimmed.empty()) return ", body empty";
  if (trimmed.front() == '{' || trimmed.front() == '[') {
    // JSON is described by length alone and its content left out. The count covers the whole
    // source, including leading white space, so two spaces and "{}" give 4.
    return ", body json " + std::to_string(text::codePointCount(*source)) + " chars";
  }
  return ", body: " + safeDetailText(*source, 80);
}

std::optional<std::string> DraxoFailureReason::appFrame(const std::vector<DraxoStackFrame>& stack) {
  for (const DraxoStackFrame& frame : stack) {
    const std::string& file = frame.file;
    if (!(file.starts_with("app/") || file.find("/app/") != std::string::npos)) continue;
    const std::size_t slash = file.find_last_of("/\\");
    return (slash == std::string::npos ? file : file.substr(slash + 1)) + ":" + std::to_string(frame.line);
  }
  return std::nullopt;
}

}  // namespace korvel::app
