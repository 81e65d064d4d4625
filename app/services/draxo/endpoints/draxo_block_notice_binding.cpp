#include "app/services/draxo/endpoints/draxo_block_notice_binding.h"

#include "app/services/draxo/endpoints/draxo_ids.h"
#include "lib/crypto/sha256.h"

namespace korvel::app {

namespace {

// The scope still holds the very token it captured, owned by a canonical decimal owner.
bool bindable(const AccountRequestScope& scope) {
  if (!scope.isCurrent()) return false;
  const std::optional<std::string> current = scope.state().accessToken();
  if (!current || !scope.token() || *current != *scope.token()) return false;
  const std::string owner = scope.state().accessTokenOwner(current);
  return isCanonicalPositive64(owner) && owner == scope.owner();
}

}  // namespace

std::optional<std::string> captureBlockedNoticeAuthBinding(const AccountRequestScope& scope) {
  if (!bindable(scope)) return std::nullopt;
  const std::string token = *scope.token();
  const std::string authorization = "Bearer " + token;
  std::string binding = crypto::sha256Hex(crypto::asBytes(authorization));
  if (!bindable(scope) || scope.state().accessToken() != token) return std::nullopt;
  return binding;
}

}  // namespace korvel::app
