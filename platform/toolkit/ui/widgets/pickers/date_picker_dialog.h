#pragma once

// showDatePicker: a modal dialog with one month of days to choose a day from, as desktop
// users know it. The title shows the chosen day; below it the month and year between the
// previous- and next-month buttons, the weekdays (the locale's week, its narrow names) and
// the days. Days outside [firstDate, lastDate] are shown but cannot be chosen, and the
// month buttons stop at the bounds' months. The chosen day is filled, today is ringed.
// "Cancel", Escape or a tap outside answer none; "OK" (or Enter) answers the chosen day.
//
//   std::optional<CalendarDay> day = co_await showDatePicker(context, {
//       .initialDate = tomorrow, .firstDate = today, .lastDate = addDays(today, 365),
//       .currentDate = today, .helpText = tr("pick_date"), .confirmText = tr("ok"),
//       .cancelText = tr("cancel"), .previousMonthTooltip = tr("previous_month"), ...});
//
// Keyboard: the days take the focus when the dialog opens; the arrow keys move the chosen
// day by a day (mirrored right to left) or a week, Page Up and Page Down by a month, Home and
// End to the week's first and last day, always within the bounds; Enter confirms.
//
// Month, weekday and day texts come from ICU for the locale of the Localizations above
// (l10n::CalendarTexts); the texts of the buttons and the title are the caller's, already
// in the user's language (the toolkit holds no texts of its own).

#include <chrono>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/pickers/calendar_month.h"

namespace korvel::toolkit::ui {

struct DatePickerOptions {
  KeyRef key;
  // Moved into [firstDate, lastDate].
  CalendarDay initialDate;
  CalendarDay firstDate;
  // Taken as firstDate when before it.
  CalendarDay lastDate;
  // The day ringed as today; none rings no day.
  std::optional<CalendarDay> currentDate;
  // A line above the chosen day (none: no line).
  std::string helpText;
  std::string confirmText = "OK";
  std::string cancelText = "Cancel";
  std::string previousMonthTooltip = "Previous month";
  std::string nextMonthTooltip = "Next month";
};

// Keys of the dialog's parts, for tests and tools.
inline constexpr const char* kDatePickerKey = "date-picker";
inline constexpr const char* kDatePickerMonthTitleKey = "date-picker-month";
inline constexpr const char* kDatePickerPreviousKey = "date-picker-previous";
inline constexpr const char* kDatePickerNextKey = "date-picker-next";
inline constexpr const char* kDatePickerConfirmKey = "date-picker-ok";
inline constexpr const char* kDatePickerCancelKey = "date-picker-cancel";
// "date-picker-day-2027-01-05".
std::string datePickerDayKey(CalendarDay day);

// The dialog's content as a widget (what showDatePicker shows).
class DatePickerDialog final : public PropsWidget<DatePickerDialog, StatefulWidget, DatePickerOptions> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

async::Future<std::optional<CalendarDay>> showDatePicker(BuildContext& context, DatePickerOptions options);

}  // namespace korvel::toolkit::ui
