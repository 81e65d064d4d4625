#pragma once

// NopaySnackbars: the test drive's short messages at the bottom of the current page. Each is
// shown through the page's snackbar messenger under the key "nopay-snackbar-<id>" and
// recorded under its id in the UI event log; without a messenger nothing is shown and
// nothing recorded.
//
//   NopaySnackbars::keepBusy(context, events);
//   NopaySnackbars::restored(context, events, view.remainingSeconds);

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/features/nopay/snackbars/nopay_snack.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

// Where a shown message is recorded: the engine's UI event log, by the message's id.
using NopaySnackLog = std::function<void(const std::string& id)>;

class NopaySnackbars {
 public:
  static constexpr const char* kKeyPrefix = "nopay-snackbar-";

  // Answers whether it was shown.
  static bool show(toolkit::ui::BuildContext& context, const NopaySnackLog& log, const std::string& id,
                   std::string text, std::chrono::milliseconds duration = std::chrono::seconds(4),
                   std::string actionLabel = {}, std::function<void()> onAction = nullptr);
  // The snack's text in the page's language, shown and recorded; its button, when it has
  // one, runs `onAction`.
  static bool show(toolkit::ui::BuildContext& context, const NopaySnackLog& log, const NopaySnack& snack,
                   std::function<void()> onAction = nullptr);

  static void pairConnected(toolkit::ui::BuildContext& context, const NopaySnackLog& log, bool home);
  static void pairFailedSingle(toolkit::ui::BuildContext& context, const NopaySnackLog& log, std::string country,
                               bool home, std::optional<std::string> wanted);
  static void exitChanged(toolkit::ui::BuildContext& context, const NopaySnackLog& log, std::string country,
                          std::string wanted);
  static void keepFailed(toolkit::ui::BuildContext& context, const NopaySnackLog& log);
  static void keepBusy(toolkit::ui::BuildContext& context, const NopaySnackLog& log);
  static void permissionDenied(toolkit::ui::BuildContext& context, const NopaySnackLog& log);
  static void restored(toolkit::ui::BuildContext& context, const NopaySnackLog& log,
                       std::optional<std::int64_t> secondsLeft);
  static void ownService(toolkit::ui::BuildContext& context, const NopaySnackLog& log, std::function<void()> onTurnOn);
};

}  // namespace korvel::app
