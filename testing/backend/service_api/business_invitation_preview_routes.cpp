/*
 * Looks up an invitation by its token and changes nothing. Route, bearer and method are checked in
 * that order, then the body. After that the handler walks a copy of the shared "invitations" list
 * that BusinessNoticeRoutes hands out, and the first entry with the token decides between 410 and
 * 200.
 */
#include "testing/backend/service_api/business_invitation_preview_routes.h"

#include <string>

#include "testing/backend/service_api/business_notice_routes.h"

namespace korvel::testing::backend {

namespace {

constexpr std::size_t kMaxTokenBytes = 512;

BackendAnswer detail(int status, const std::string& text) { return {status, json::Json{{"detail", text}}}; }

}  // namespace

std::optional<BackendAnswer> BusinessInvitationPreviewRoutes::answer(const ReceivedRequest& request,
                                                                     ServiceApiState& state) {
  if (request.route != "/business/v1/me/invitations/preview") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  if (request.method != "POST") return detail(405, "Method not allowed");
  const std::optional<json::Json> body = requestObject(request);
  const auto token = body ? body->find("token") : json::Json::const_iterator();
  // The missing body is tested first: token is then an empty iterator, which must not be compared
  // or read.
  if (!body || token == body->end() || !token->is_string() || token->get<std::string>().empty() ||
      token->get<std::string>().size() > kMaxTokenBytes)
    return detail(422, "\"token\" is required");
  for (const json::Json& invitation : BusinessNoticeRoutes::list(state, "invitations")) {
    // An entry without a token yields null here, which cannot equal the string asked for.
    if (!invitation.is_object() || invitation.value("token", json::Json()) != *token) continue;
    const std::string status = invitation.value("status", std::string());
    if (status == "expired" || status == "revoked") return detail(410, "Invitation is no longer valid");
    json::Json shown = invitation;
    shown.erase("token");
    return BackendAnswer{200, std::move(shown)};
  }
  return detail(404, "Invitation not found");
}

}  // namespace korvel::testing::backend
