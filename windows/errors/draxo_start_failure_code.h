#pragma once

// The channel code of a Draxo start that the tunnel core failed, from the core's reply, so
// that each failure is answered with its own cause:
//
//   DraxoStartFailureCode("ERR OPERATION_CANCELLED: stopped")            == connectCancelled
//   DraxoStartFailureCode("ERR draxo: profile rejected: draxo error 4 ...") == invalidConfig
//   DraxoStartFailureCode("ERR draxo: start tunnel: refused")            == handshakeFailed

#include <string_view>

#include "windows/errors/channel_error.h"

namespace korvel::runner {

// From the core's reply texts (its interface header, native/draxo/capi/exports/draxo_core.h):
// "CONNECT_CANCELLED" for a reply that begins "ERR OPERATION_CANCELLED:"; "INVALID_CONFIG" for
// a refusal by the checks the core makes before any adapter or carrier work (the signed
// profile, its node addresses, the device seed); "HANDSHAKE_FAILED" for every other reply,
// none included.
ChannelErrorCode DraxoStartFailureCode(std::string_view reply);

}  // namespace korvel::runner
