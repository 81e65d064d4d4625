/*
 * Converts between instants and the day and time of day that the pickers work with, and fills in
 * the pickers' options. An instant is split into a day and a time for the pickers, and the two
 * picked values are joined into one instant again. Both directions use processUtcOffset, so they
 * read the same local clock.
 */
#include "app/pages/gifts/delivery/gift_delivery_moment.h"

#include "app/utils/dates/service_dates.h"
#include "lib/time/local_time.h"
#include "lib/time/micro_time.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Where no executor is current, the system clock answers instead.
time::WallTime giftDeviceNow() {
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor != nullptr ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

// The offset is applied before the day is taken, so the day can differ from the UTC one: at an
// offset of +3 hours, 23:30 UTC on December 17 gives December 18.
ui::CalendarDay giftLocalDay(time::WallTime at) {
  const time::CivilTime local = time::localCivil(at, time::processUtcOffset);
  return std::chrono::year(local.year) / std::chrono::month(static_cast<unsigned>(local.month)) /
         std::chrono::day(static_cast<unsigned>(local.day));
}

// Seconds are dropped, so 09:30:45 becomes 09:30, and joining it with its day again can give an
// instant slightly before the original.
ui::TimeOfDay giftLocalTime(time::WallTime at) {
  const time::CivilTime local = time::localCivil(at, time::processUtcOffset);
  return {.hour = local.hour, .minute = local.minute};
}

std::optional<time::WallTime> giftLocalMoment(ui::CalendarDay day, ui::TimeOfDay at) {
  return time::localInstant({.year = static_cast<int>(day.year()),
                             .month = static_cast<int>(static_cast<unsigned>(day.month())),
                             .day = static_cast<int>(static_cast<unsigned>(day.day())),
                             .hour = at.hour,
                             .minute = at.minute},
                            time::processUtcOffset);
}

ui::DatePickerOptions giftDeliveryDateOptions(const toolkit::l10n::Localizations& t, ui::CalendarDay initial,
                                              ui::CalendarDay first, ui::CalendarDay last) {
  return {.initialDate = initial,
          .firstDate = first,
          .lastDate = last,
          .currentDate = giftLocalDay(giftDeviceNow()),
          .helpText = t.tr("gift_delivery_pick_date"),
          .confirmText = t.tr("ok"),
          .cancelText = t.tr("cancel"),
          .previousMonthTooltip = t.tr("date_picker_previous_month"),
          .nextMonthTooltip = t.tr("date_picker_next_month")};
}

ui::TimePickerOptions giftDeliveryTimeOptions(const toolkit::l10n::Localizations& t, ui::TimeOfDay initial) {
  return {.initialTime = initial,
          .helpText = t.tr("gift_delivery_pick_time"),
          .confirmText = t.tr("ok"),
          .cancelText = t.tr("cancel"),
          .hourLabel = t.tr("time_picker_hour"),
          .minuteLabel = t.tr("time_picker_minute")};
}

// No offset is passed here, so the formatter decides which zone the label is written in.
std::string giftDeliveryMomentLabel(ui::BuildContext& context, time::WallTime at) {
  return formatServiceDateTime(time::toMicroTime(at), serviceDateLocale(context));
}

}  // namespace korvel::app
