#include "app/widgets/update/update_texts.h"

#include <charconv>
#include <cmath>

namespace korvel::app {

std::string updateFailureTitle(const UpdateState& state) {
  if (state.failedStep == "check") return "update_error_check";
  if (state.failedStep == "install") return "update_error_install";
  return "update_error_download";
}

std::string updateFailureText(const std::optional<UpdateFailure>& failure) {
  if (!failure) return "update_error_network";
  if (failure->reason == "uac_declined") return "update_error_uac";
  switch (failure->kind) {
    case UpdateFailureKind::install: return "update_error_install";
    case UpdateFailureKind::disk: return "update_error_disk";
    case UpdateFailureKind::integrity: return "update_error_integrity";
    case UpdateFailureKind::network: return "update_error_network";
  }
  return "update_error_network";
}

std::string updateMegabytesValue(std::int64_t bytes) {
  const double megabytes = static_cast<double>(bytes) / 1048576.0;
  // Written without the process locale, so the decimal mark is always a point.
  char buffer[64];
  const int decimals = megabytes < 100 ? 1 : 0;
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, megabytes, std::chars_format::fixed, decimals);
  if (written.ec != std::errc()) return "0";
  return std::string(buffer, written.ptr);
}

std::string updateMegabytes(const toolkit::l10n::Localizations& texts, std::int64_t bytes) {
  return texts.tr("update_mb", {{"value", updateMegabytesValue(bytes)}});
}

int updatePercent(const UpdateState& state) {
  const std::optional<double> progress = state.progress();
  return progress ? static_cast<int>(std::floor(*progress * 100)) : 0;
}

}  // namespace korvel::app
