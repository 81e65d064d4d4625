#include "app/services/draxo/failure/draxo_refusal.h"

#include <array>

#include "app/services/draxo/failure/draxo_failure_types.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {
namespace {

// A refusal's answer is a short JSON object; a longer body is no refusal.
constexpr std::size_t kMaxRefusalBodyChars = 65536;

struct RefusalRow {
  DraxoRefusal refusal;
  std::string_view code;
  std::string_view messageKey;
};

constexpr std::array<RefusalRow, 7> kRefusals{{
    {DraxoRefusal::deviceRevoked, "DRAXO_DEVICE_REVOKED", "draxo_access_revoked"},
    {DraxoRefusal::authorizationExpired, "DRAXO_AUTHORIZATION_EXPIRED", "draxo_authorization_expired"},
    {DraxoRefusal::nodeNotReady, "DRAXO_NODE_NOT_READY", "draxo_node_not_ready"},
    {DraxoRefusal::serviceInactive, "DRAXO_SERVICE_INACTIVE", "draxo_service_inactive"},
    {DraxoRefusal::nativeUnavailable, "DRAXO_NATIVE_UNAVAILABLE", "draxo_native_unavailable"},
    {DraxoRefusal::sessionUnreachable, "DRAXO_SESSION_UNREACHABLE", "draxo_session_unreachable"},
    {DraxoRefusal::sessionEnded, "DRAXO_SESSION_ENDED", "session_expired_sign_in_again"},
}};

constexpr std::array<DraxoRefusal, 7> kOrder{DraxoRefusal::deviceRevoked,     DraxoRefusal::authorizationExpired,
                                             DraxoRefusal::nodeNotReady,      DraxoRefusal::serviceInactive,
                                             DraxoRefusal::nativeUnavailable, DraxoRefusal::sessionUnreachable,
                                             DraxoRefusal::sessionEnded};

const RefusalRow& rowOf(DraxoRefusal refusal) { return kRefusals[static_cast<std::size_t>(refusal)]; }

std::optional<json::Json> bodyObject(const toolkit::http::Response& response) {
  if (response.decodedAsJson) return response.data;
  const std::string_view text =
      response.data.is_string() ? response.data.get_ref<const std::string&>() : std::string_view(response.body);
  if (text.size() > kMaxRefusalBodyChars) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(text);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

std::optional<DraxoRefusal> refusalOfAnswer(const toolkit::http::Response& response) {
  const std::optional<json::Json> body = bodyObject(response);
  if (!body || !body->is_object()) return std::nullopt;
  const auto message = body->find("message");
  if (message == body->end() || !message->is_string()) return std::nullopt;
  const std::string_view text = text::trim(message->get_ref<const std::string&>());
  if (response.statusCode == 403) {
    if (text == "Device key is revoked or unavailable" || text == "Device revoked") return DraxoRefusal::deviceRevoked;
    if (text == "Device authorization expired") return DraxoRefusal::authorizationExpired;
  }
  if (response.statusCode == 409) {
    if (text == "DRAXO node is not ready") return DraxoRefusal::nodeNotReady;
    if (text == "Service is not active") return DraxoRefusal::serviceInactive;
  }
  return std::nullopt;
}

}  // namespace

std::span<const DraxoRefusal> allDraxoRefusals() { return kOrder; }
std::string_view draxoRefusalCode(DraxoRefusal refusal) { return rowOf(refusal).code; }
std::string_view draxoRefusalMessageKey(DraxoRefusal refusal) { return rowOf(refusal).messageKey; }

std::optional<DraxoRefusal> refusalOf(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const SessionRefreshFailed& refresh) {
    if (refresh.outcome() == RefreshOutcome::unreachable) return DraxoRefusal::sessionUnreachable;
    if (refresh.outcome() == RefreshOutcome::sessionEnded) return DraxoRefusal::sessionEnded;
  } catch (const toolkit::http::HttpException& http) {
    if (http.response()) return refusalOfAnswer(*http.response());
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<DraxoRefusal> refusalInText(std::string_view text) {
  for (const DraxoRefusal refusal : kOrder) {
    const std::string_view code = draxoRefusalCode(refusal);
    if (text.size() > code.size() && text.starts_with(code) && text[code.size()] == ':') return refusal;
  }
  return std::nullopt;
}

}  // namespace korvel::app
