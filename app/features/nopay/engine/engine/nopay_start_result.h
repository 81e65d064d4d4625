#pragma once

// The answers of the engine's start and keep operations, as the screens see them: never a
// failure, always one of these values.

#include <optional>
#include <string_view>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/models/other_vpn_detection.h"

namespace korvel::app {

enum class NopayStartResultKind {
  connected,
  refused,
  otherVpn,
  pickFailed,
  cancelled,
  permissionDenied,
  sysextApproval,
  sysextLocation,
  unreachable,
  busy,
};

std::string_view nameOf(NopayStartResultKind kind);

struct NopayStartResult {
  NopayStartResultKind kind = NopayStartResultKind::busy;
  std::optional<NopayError> error;
  // Only for otherVpn.
  std::optional<OtherVpnDetection> otherVpn;
  // The route that came up is a pair route.
  bool pair = false;
};

// The answer of keeping the tested route while signed in.
enum class NopayKeepResult { ok, hasService, otherAccount, failed };

std::string_view nameOf(NopayKeepResult result);

}  // namespace korvel::app
