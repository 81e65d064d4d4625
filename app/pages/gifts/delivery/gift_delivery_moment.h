#pragma once

// The moment a gift's card is e-mailed, as the gift screens let the buyer choose it: a day on
// the date picker, then a time of day on the time picker, read on the device's clock. Shared
// by the purchase form's delivery section and the ready page's delivery dialog.
//
//   const time::WallTime now = giftDeviceNow();
//   co_await ui::showDatePicker(context, giftDeliveryDateOptions(t, initial, giftLocalDay(now), last));
//   co_await ui::showTimePicker(context, giftDeliveryTimeOptions(t, {.hour = kGiftDeliveryDefaultHour}));
//   std::optional<time::WallTime> at = giftLocalMoment(day, time);   // none: a reading the clock skips
//   giftDeliveryMomentLabel(context, *at)                           // "Dec 18, 2026, 09:00"

#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/pickers/date_picker_dialog.h"
#include "platform/toolkit/ui/widgets/pickers/time_picker_dialog.h"

namespace korvel::app {

// How far ahead a delivery may be set, in days, and the time of day the time picker offers
// when no moment was chosen before.
inline constexpr int kGiftDeliveryDaysAhead = 365;
inline constexpr int kGiftDeliveryDefaultHour = 9;

// The device's clock now: the UI executor's, so that tests move it.
time::WallTime giftDeviceNow();
// The day and the time of day of an instant on the device's clock.
toolkit::ui::CalendarDay giftLocalDay(time::WallTime at);
toolkit::ui::TimeOfDay giftLocalTime(time::WallTime at);
// The instant of `day` at `at` (seconds zero) on the device's clock; none when that reading
// does not exist there.
std::optional<time::WallTime> giftLocalMoment(toolkit::ui::CalendarDay day, toolkit::ui::TimeOfDay at);

// The pickers' options with the delivery's texts; today is ringed.
toolkit::ui::DatePickerOptions giftDeliveryDateOptions(const toolkit::l10n::Localizations& t,
                                                       toolkit::ui::CalendarDay initial, toolkit::ui::CalendarDay first,
                                                       toolkit::ui::CalendarDay last);
toolkit::ui::TimePickerOptions giftDeliveryTimeOptions(const toolkit::l10n::Localizations& t,
                                                       toolkit::ui::TimeOfDay initial);

// The moment as the screen's locale writes a medium date and a 24-hour time.
std::string giftDeliveryMomentLabel(toolkit::ui::BuildContext& context, time::WallTime at);

}  // namespace korvel::app
