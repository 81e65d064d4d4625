#pragma once

// showTimePicker: a modal dialog to choose a time of day on a 24-hour clock: the hour
// (0-23) and the minute (0-59) side by side as "HH:MM", each with a button above that
// counts it up and one below that counts it down (wrapping round). "Cancel", Escape or a
// tap outside answer none; "OK" (or Enter) answers the time shown.
//
//   std::optional<TimeOfDay> at = co_await showTimePicker(context, {
//       .initialTime = {.hour = 9, .minute = 0}, .helpText = tr("pick_time"),
//       .confirmText = tr("ok"), .cancelText = tr("cancel"),
//       .hourLabel = tr("hour"), .minuteLabel = tr("minute")});
//
// Keyboard: the hour takes the focus when the dialog opens. Up and Down count the focused
// field up and down, Page Up and Page Down by ten minutes or six hours; digits type it (two
// digits, or one that cannot start a larger value, complete the hour and move to the
// minute); Left and Right move between the fields; Enter confirms.
//
// The digits are the locale's (l10n::CalendarTexts for the Localizations above); the texts
// are the caller's, already in the user's language.

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/pickers/time_of_day.h"

namespace korvel::toolkit::ui {

struct TimePickerOptions {
  KeyRef key;
  // Fields out of range are brought into it.
  TimeOfDay initialTime;
  // The dialog's title (none: no title).
  std::string helpText;
  std::string confirmText = "OK";
  std::string cancelText = "Cancel";
  // What readers hear for the two fields.
  std::string hourLabel = "Hour";
  std::string minuteLabel = "Minute";
};

inline constexpr const char* kTimePickerKey = "time-picker";
inline constexpr const char* kTimePickerHourKey = "time-picker-hour";
inline constexpr const char* kTimePickerMinuteKey = "time-picker-minute";
inline constexpr const char* kTimePickerHourUpKey = "time-picker-hour-up";
inline constexpr const char* kTimePickerHourDownKey = "time-picker-hour-down";
inline constexpr const char* kTimePickerMinuteUpKey = "time-picker-minute-up";
inline constexpr const char* kTimePickerMinuteDownKey = "time-picker-minute-down";
inline constexpr const char* kTimePickerConfirmKey = "time-picker-ok";
inline constexpr const char* kTimePickerCancelKey = "time-picker-cancel";

class TimePickerDialog final : public PropsWidget<TimePickerDialog, StatefulWidget, TimePickerOptions> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

async::Future<std::optional<TimeOfDay>> showTimePicker(BuildContext& context, TimePickerOptions options);

}  // namespace korvel::toolkit::ui
