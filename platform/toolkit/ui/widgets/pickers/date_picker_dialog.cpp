#include "platform/toolkit/ui/widgets/pickers/date_picker_dialog.h"

#include <algorithm>
#include <any>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/toolkit/l10n/calendar_texts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

namespace {

constexpr IconData kChevronLeft{0xe5cb};
constexpr IconData kChevronRight{0xe5cc};
constexpr double kDayHeight = 40;
constexpr double kDayDisc = 36;

KeyRef key(std::string name) { return ValueKey<std::string>::make(std::move(name)); }

// The locale the calendar's texts are written in: that of the texts above, else English.
std::string localeOf(BuildContext& context) {
  const std::shared_ptr<const l10n::Localizations> texts = Localizations::maybeOf(context);
  return texts ? texts->locale().toString() : std::string("en");
}

class DatePickerState final : public State<DatePickerDialog> {
 public:
  void initState() override {
    const DatePickerOptions& p = widget().props;
    _first = p.firstDate;
    _last = p.lastDate < p.firstDate ? p.firstDate : p.lastDate;
    _selected = clampDay(p.initialDate, _first, _last);
    _month = _selected.year() / _selected.month();
  }

  void didChangeDependencies() override {
    const std::string locale = localeOf(context());
    if (!_texts || _texts->locale() != locale) _texts = std::make_shared<const l10n::CalendarTexts>(locale);
  }

  WidgetPtr build(BuildContext& context) override {
    const DatePickerOptions& p = widget().props;
    const ThemeData& theme = Theme::of(context);
    const ColorScheme& s = theme.colorScheme;
    const bool rtl = Directionality::of(context) == TextDirection::rtl;
    std::weak_ptr<DatePickerState> weak = std::static_pointer_cast<DatePickerState>(shared_from_this());
    auto act = [weak](void (DatePickerState::*fn)()) {
      return [weak, fn] {
        if (auto me = weak.lock(); me && me->mounted()) ((*me).*fn)();
      };
    };

    WidgetList title;
    if (!p.helpText.empty()) {
      title.push_back(Text::create({.data = p.helpText, .style = theme.textTheme.labelLarge.withColor(s.onSurfaceVariant)}));
      title.push_back(SizedBox::create({.height = 8}));
    }
    title.push_back(Text::create({.data = _texts->shortDate(_selected)}));

    const bool canGoBack = _month > _first.year() / _first.month();
    const bool canGoOn = _month < _last.year() / _last.month();
    WidgetPtr header = Row::create({.children = {
        IconButton::create({.key = key(kDatePickerPreviousKey),
                            .icon = rtl ? kChevronRight : kChevronLeft,
                            .onPressed = canGoBack ? std::function<void()>(act(&DatePickerState::previousMonth)) : nullptr,
                            .tooltip = p.previousMonthTooltip,
                            .semanticLabel = p.previousMonthTooltip}),
        Expanded::create({.child = Center::create({.child = Text::create(
                              {.key = key(kDatePickerMonthTitleKey),
                               .data = _texts->monthTitle(_month),
                               .style = theme.textTheme.titleSmall.withColor(s.onSurface),
                               .maxLines = 1})})}),
        IconButton::create({.key = key(kDatePickerNextKey),
                            .icon = rtl ? kChevronLeft : kChevronRight,
                            .onPressed = canGoOn ? std::function<void()>(act(&DatePickerState::nextMonth)) : nullptr,
                            .tooltip = p.nextMonthTooltip,
                            .semanticLabel = p.nextMonthTooltip}),
    }});

    const CalendarMonth page(_month, _texts->firstWeekday());
    WidgetList rows;
    rows.push_back(header);
    WidgetList weekdays;
    for (unsigned c = 0; c < 7; ++c) {
      const std::chrono::weekday day = page.weekdayOfColumn(c);
      weekdays.push_back(Expanded::create({.child = Semantics::create(
          {.excludeSemantics = true,
           .label = _texts->weekdayName(day),
           .child = Container::create({.alignment = Alignment::center, .height = kDayHeight,
                                       .child = Text::create({.data = _texts->narrowWeekday(day),
                                                              .style = theme.textTheme.bodySmall.withColor(s.onSurfaceVariant)})})})}));
    }
    rows.push_back(Row::create({.children = std::move(weekdays)}));
    const bool focused = _gridFocused;
    for (unsigned week = 0; week < page.weeks(); ++week) {
      WidgetList cells;
      for (unsigned c = 0; c < 7; ++c) {
        const int n = static_cast<int>(week * 7 + c) - static_cast<int>(page.leadingBlanks()) + 1;
        if (n < 1 || n > static_cast<int>(page.days())) {
          cells.push_back(Expanded::create({.child = SizedBox::create({.height = kDayHeight})}));
          continue;
        }
        const CalendarDay day = _month / std::chrono::day(static_cast<unsigned>(n));
        cells.push_back(Expanded::create({.child = dayCell(theme, day, focused)}));
      }
      rows.push_back(Row::create({.children = std::move(cells)}));
    }

    WidgetPtr grid = Focus::create({.autofocus = true,
                                    .onFocusChange =
                                        [weak](bool on) {
                                          if (auto me = weak.lock(); me && me->mounted()) me->setState([&] { me->_gridFocused = on; });
                                        },
                                    .onKeyEvent = [weak](FocusNode&, const KeyEvent& e) {
                                      auto me = weak.lock();
                                      return me && me->mounted() ? me->onKey(e) : KeyEventResult::ignored;
                                    },
                                    .debugLabel = "date-picker-days",
                                    .child = Column::create({.mainAxisSize = MainAxisSize::min,
                                                             .crossAxisAlignment = CrossAxisAlignment::stretch,
                                                             .children = std::move(rows)})});

    return AlertDialog::create(
        {.key = p.key ? p.key : key(kDatePickerKey),
         .title = Column::create({.mainAxisSize = MainAxisSize::min,
                                  .crossAxisAlignment = CrossAxisAlignment::start,
                                  .children = std::move(title)}),
         .content = grid,
         .actions = {TextButton::create({.key = key(kDatePickerCancelKey),
                                         .onPressed = act(&DatePickerState::cancel),
                                         .child = Text::create({.data = p.cancelText})}),
                     TextButton::create({.key = key(kDatePickerConfirmKey),
                                         .onPressed = act(&DatePickerState::confirm),
                                         .child = Text::create({.data = p.confirmText})})}});
  }

 private:
  WidgetPtr dayCell(const ThemeData& theme, CalendarDay day, bool gridFocused) {
    const ColorScheme& s = theme.colorScheme;
    const bool enabled = _first <= day && day <= _last;
    const bool selected = day == _selected;
    const bool today = widget().props.currentDate == day;
    Color fg = s.onSurface;
    BoxDecoration disc{.shape = BoxShape::circle};
    if (selected) {
      fg = s.onPrimary;
      disc.color = s.primary;
      // The keyboard's place: a ring around the chosen day while the days have the focus.
      if (gridFocused) disc.border = Border::all(BorderSide{.color = s.onSurface, .width = 2});
    } else if (today) {
      fg = s.primary;
      disc.border = Border::all(BorderSide{.color = s.primary});
    }
    if (!enabled) fg = s.onSurface.withOpacity(0.38);
    std::weak_ptr<DatePickerState> weak = std::static_pointer_cast<DatePickerState>(shared_from_this());
    std::function<void()> pick;
    if (enabled) {
      pick = [weak, day] {
        if (auto me = weak.lock(); me && me->mounted()) me->setState([&] { me->_selected = day; });
      };
    }
    return Semantics::create(
        {.key = key(datePickerDayKey(day)),
         .container = true,
         .excludeSemantics = true,
         .label = _texts->fullDate(day),
         .button = true,
         .selected = selected,
         .enabled = enabled,
         .onTap = pick,
         .child = GestureDetector::create(
             {.onTap = pick,
              .behavior = HitTestBehavior::opaque,
              .child = SizedBox::create(
                  {.height = kDayHeight,
                   .child = Center::create({.child = Container::create(
                                                {.alignment = Alignment::center,
                                                 .decoration = disc,
                                                 .width = kDayDisc,
                                                 .height = kDayDisc,
                                                 .child = Text::create({.data = _texts->number(static_cast<int>(unsigned(day.day()))),
                                                                        .style = theme.textTheme.bodyMedium.withColor(fg)})})})})})});
  }

  KeyEventResult onKey(const KeyEvent& e) {
    if (!e.isDown() && !e.isRepeat()) return KeyEventResult::ignored;
    const bool rtl = Directionality::of(context()) == TextDirection::rtl;
    const LogicalKey k = e.logicalKey;
    if (k == LogicalKey::enter || k == LogicalKey::numpadEnter) {
      if (e.isDown()) confirm();
      return KeyEventResult::handled;
    }
    CalendarDay to = _selected;
    if (k == LogicalKey::arrowLeft) {
      to = addDays(_selected, rtl ? 1 : -1);
    } else if (k == LogicalKey::arrowRight) {
      to = addDays(_selected, rtl ? -1 : 1);
    } else if (k == LogicalKey::arrowUp) {
      to = addDays(_selected, -7);
    } else if (k == LogicalKey::arrowDown) {
      to = addDays(_selected, 7);
    } else if (k == LogicalKey::pageUp) {
      to = addMonths(_selected, -1);
    } else if (k == LogicalKey::pageDown) {
      to = addMonths(_selected, 1);
    } else if (k == LogicalKey::home || k == LogicalKey::end) {
      const std::chrono::weekday first = _texts->firstWeekday();
      const int column = static_cast<int>((std::chrono::weekday(std::chrono::sys_days(_selected)) - first).count());
      to = addDays(_selected, k == LogicalKey::home ? -column : 6 - column);
    } else {
      return KeyEventResult::ignored;
    }
    to = clampDay(to, _first, _last);
    setState([&] {
      _selected = to;
      _month = to.year() / to.month();
    });
    return KeyEventResult::handled;
  }

  void previousMonth() { showMonth(_month - std::chrono::months(1)); }
  void nextMonth() { showMonth(_month + std::chrono::months(1)); }
  // Pages to `month`; the chosen day stays (it may be on another page).
  void showMonth(std::chrono::year_month month) {
    const std::chrono::year_month lowest = _first.year() / _first.month();
    const std::chrono::year_month highest = _last.year() / _last.month();
    setState([&] { _month = std::clamp(month, lowest, highest); });
  }
  void cancel() { Navigator::of(context()).pop(); }
  void confirm() { Navigator::of(context()).pop(std::any(_selected)); }

  CalendarDay _first;
  CalendarDay _last;
  CalendarDay _selected;
  std::chrono::year_month _month;
  bool _gridFocused = false;
  std::shared_ptr<const l10n::CalendarTexts> _texts;
};

}  // namespace

std::string datePickerDayKey(CalendarDay day) {
  char text[40];
  std::snprintf(text, sizeof text, "date-picker-day-%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

std::shared_ptr<StateBase> DatePickerDialog::createState() const { return std::make_shared<DatePickerState>(); }

async::Future<std::optional<CalendarDay>> showDatePicker(BuildContext& context, DatePickerOptions options) {
  return showDialog(context, {.builder = [options](BuildContext&) -> WidgetPtr { return DatePickerDialog::create(options); }})
      .then([](const std::any& answer) { return routeResultAs<CalendarDay>(answer); });
}

}  // namespace korvel::toolkit::ui
