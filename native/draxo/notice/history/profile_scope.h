#pragma once

// Which profile a blocked-site history belongs to: a digest over the device, the device
// key's credential and the entry service, so that a history continues across reconnects
// and restarts of one profile and starts afresh when any of those changes.

#include "native/draxo/core/profile/profile.h"

#include <string>

namespace korvel::core::notice {

// 64 lower-case hex digits: SHA-256 over a fixed purpose label and the compact JSON array
// [device id, credential key id, SHA-256 of the credential key's SSH wire form, entry
// service id of the split plan ("" without one)]. Empty when the credential's public key
// cannot be read.
std::string blockedHistoryProfileScope(const draxo::Profile& profile);

}  // namespace korvel::core::notice
