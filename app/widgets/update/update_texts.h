#pragma once

// The texts the update entry and the update card share: the failure's title and text (as
// translation keys) and a byte count in megabytes.
//
//   texts.tr(updateFailureTitle(state)) + " · " + texts.tr(updateFailureText(state.failure))
//   updateMegabytes(texts, state.received)       // "70.0 MB"

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/update/update_state.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// "update_error_check" for a failed check, "update_error_install" for a failed install,
// else (a failed download, or no step) "update_error_download".
std::string updateFailureTitle(const UpdateState& state);

// "update_error_uac" when the user declined the installer's elevation prompt; otherwise by
// kind: "update_error_install", "update_error_disk", "update_error_integrity", and
// "update_error_network" for a network failure or none.
std::string updateFailureText(const std::optional<UpdateFailure>& failure);

// The count in megabytes (1048576 bytes): one decimal below 100, none from 100 up ("70.0",
// "140").
std::string updateMegabytesValue(std::int64_t bytes);
// "update_mb" with {value} = updateMegabytesValue(bytes).
std::string updateMegabytes(const toolkit::l10n::Localizations& texts, std::int64_t bytes);

// The whole percent of the download (0 while the size is unknown).
int updatePercent(const UpdateState& state);

}  // namespace korvel::app
