#include "app/services/account/login_approval_push.h"

#include "app/services/account/device_links.h"
#include "app/services/account/login_approval_pending.h"
#include "app/services/notifications/targets/push_target.h"
#include "lib/json/members.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// A code is nine characters; anything much longer is not one.
constexpr std::size_t kLongestPayload = 64;

std::optional<std::string> codeAfterPrefix(std::string_view text) {
  text = text::trim(text);
  if (text.size() > kLongestPayload || !text.starts_with(kLoginApprovalPushPrefix)) return std::nullopt;
  return DeviceLinks::_valid(text.substr(kLoginApprovalPushPrefix.size()));
}

}  // namespace

std::optional<std::string> loginApprovalCodeOf(std::string_view payload) {
  if (std::optional<std::string> code = codeAfterPrefix(payload)) return code;
  const std::optional<PushTarget> target = parsePushTarget(payload);
  if (!target) return std::nullopt;
  const std::optional<std::string> inner = json::textMember(target->data, "payload");
  if (!inner) return std::nullopt;
  return codeAfterPrefix(*inner);
}

toolkit::async::Future<void> openLoginApprovalPush(std::string code) {
  LoginApprovalPending::markOffered(code);
  return DeviceLinks::instance().setPendingCode(std::move(code));
}

}  // namespace korvel::app
