/*
 * Shows a modal dialog with an hour and a minute field and answers the chosen time, or none when
 * it is dismissed. Buttons, semantic actions and keys change one time held in the dialog's state,
 * and each change goes through setState so that the fields are rebuilt from it. Typed digits also
 * depend on a remembered first digit, which counting and focus changes clear. Confirming pops the
 * route with the time as its result, which showTimePicker turns back into a typed optional.
 */
#include "platform/toolkit/ui/widgets/pickers/time_picker_dialog.h"

#include <algorithm>
#include <any>
#include <functional>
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
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

namespace {

constexpr IconData kExpandLess{0xe5ce};
constexpr IconData kExpandMore{0xe5cf};

KeyRef key(std::string name) { return ValueKey<std::string>::make(std::move(name)); }

enum class Field { hour, minute };

// The remainder of a negative number is negative in C++, hence the added modulus: wrap(-1, 60)
// goes from -1 to 59, and wrap(24, 24) gives 0.
int wrap(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }

// Keeps the time being edited apart from the widget's options, which only supply the starting
// value. Changing the options' initial time later does not move the fields.
class TimePickerState final : public State<TimePickerDialog> {
 public:
  void initState() override {
    const TimeOfDay& t = widget().props.initialTime;
    // Out-of-range input is pulled to the nearest valid value, so hour 30 starts as 23. Counting
    // and typing keep the ranges from then on, so confirm() needs no check.
    _time = {.hour = std::clamp(t.hour, 0, 23), .minute = std::clamp(t.minute, 0, 59)};
    // With the focus on the hour, digits and arrows work without a tap first.
    _hourNode->requestFocus();
  }

  // Sets the texts that field() uses without a null check, so this has to run before the first
  // build. They are made again only when the locale differs; with no localizations above the
  // dialog, "en" is used.
  void didChangeDependencies() override {
    const std::shared_ptr<const l10n::Localizations> texts = Localizations::maybeOf(context());
    const std::string locale = texts ? texts->locale().toString() : std::string("en");
    if (!_texts || _texts->locale() != locale) _texts = std::make_shared<const l10n::CalendarTexts>(locale);
  }

  void dispose() override {
    _hourNode->dispose();
    _minuteNode->dispose();
  }

  WidgetPtr build(BuildContext& context) override {
    const TimePickerOptions& p = widget().props;
    const ThemeData& theme = Theme::of(context);
    Weak weak = self();
    // Wraps an action so that it holds the state weakly: a callback kept by a button neither keeps
    // the state alive nor acts on it once it is gone or unmounted.
    auto act = [weak](std::function<void(TimePickerState&)> fn) {
      return [weak, fn] {
        if (auto me = weak.lock(); me && me->mounted()) fn(*me);
      };
    };
    // The clock reads hour, colon, minute from left to right in right-to-left languages as well,
    // which the left and right arrows in onKey rely on. The title and the actions lie outside this
    // and follow the surrounding direction.
    WidgetPtr clock = Directionality::create(
        {.textDirection = TextDirection::ltr,
         .child = Row::create({.mainAxisAlignment = MainAxisAlignment::center,
                               .mainAxisSize = MainAxisSize::min,
                               .children = {field(theme, Field::hour),
                                            colon(theme),
                                            field(theme, Field::minute)}})});
    return AlertDialog::create(
        {.key = p.key ? p.key : key(kTimePickerKey),
         .title = p.helpText.empty() ? nullptr : Text::create({.data = p.helpText}),
         .content = Center::create({.child = clock}),
         .actions = {TextButton::create({.key = key(kTimePickerCancelKey),
                                         .onPressed = act([](TimePickerState& me) { me.cancel(); }),
                                         .child = Text::create({.data = p.cancelText})}),
                     TextButton::create({.key = key(kTimePickerConfirmKey),
                                         .onPressed = act([](TimePickerState& me) { me.confirm(); }),
                                         .child = Text::create({.data = p.confirmText})})}});
  }

 private:
  using Weak = std::weak_ptr<TimePickerState>;
  // Needs a state owned by a shared_ptr, which createState provides with make_shared.
  Weak self() { return std::static_pointer_cast<TimePickerState>(shared_from_this()); }

  // The colon between the fields.
  static WidgetPtr colon(const ThemeData& theme) {
    return Container::create({.alignment = Alignment::center,
                              .width = 24,
                              .child = Text::create({.data = ":",
                                                     .style = theme.textTheme.displaySmall.withColor(theme.colorScheme.onSurface)})});
  }

  // Builds one column: up button, value box, down button. The same code serves both fields, and
  // `which` selects the value, focus node, keys and label.
  WidgetPtr field(const ThemeData& theme, Field which) {
    const ColorScheme& s = theme.colorScheme;
    const bool hour = which == Field::hour;
    const TimePickerOptions& p = widget().props;
    const int value = hour ? _time.hour : _time.minute;
    const bool focused = hour ? _hourFocused : _minuteFocused;
    Weak weak = self();
    // The callback holds the step, not the resulting value, so count() works from the time at the
    // moment of the tap even if the widget was built earlier.
    auto step = [weak, which](int by) {
      return [weak, which, by] {
        if (auto me = weak.lock(); me && me->mounted()) me->count(which, by);
      };
    };
    FocusNodePtr node = hour ? _hourNode : _minuteNode;
    WidgetPtr box = Container::create(
        {.alignment = Alignment::center,
         .decoration = BoxDecoration{.color = focused ? s.primaryContainer : s.surfaceContainer,
                                     .border = focused ? std::optional<Border>(Border::all(BorderSide{.color = s.primary, .width = 2}))
                                                       : std::nullopt,
                                     .borderRadius = BorderRadius::circular(8)},
         .width = 88,
         .height = 72,
         .child = Text::create({.data = _texts->number(value, 2),
                                .style = theme.textTheme.displaySmall.withColor(focused ? s.onPrimaryContainer : s.onSurface)})});
    WidgetPtr focusable = Focus::create(
        {.focusNode = node,
         .onFocusChange =
             [weak, hour](bool on) {
               if (auto me = weak.lock(); me && me->mounted()) {
                 me->setState([&] {
                   (hour ? me->_hourFocused : me->_minuteFocused) = on;
                   // A first digit must not carry over to another visit: after typing 1 in the
                   // hour, leaving and coming back, a 7 means 7 and not 17.
                   me->_pendingDigit.reset();
                 });
               }
             },
         .onKeyEvent = [weak, which](FocusNode&, const KeyEvent& e) {
           // Without a live state the key is left for other handlers.
           auto me = weak.lock();
           return me && me->mounted() ? me->onKey(which, e) : KeyEventResult::ignored;
         },
         .debugLabel = hour ? "time-picker-hour" : "time-picker-minute",
         .child = GestureDetector::create({.onTap = [node] { node->requestFocus(); }, .child = box})});
    // The semantics node replaces those of the box below it, so the value is announced once, with
    // its label, and can be raised or lowered by the same steps as the buttons. Its two-digit text
    // matches the box: 5 reads as 05.
    return Column::create(
        {.mainAxisSize = MainAxisSize::min,
         .children = {IconButton::create({.key = key(hour ? kTimePickerHourUpKey : kTimePickerMinuteUpKey),
                                          .icon = kExpandLess,
                                          .onPressed = step(1)}),
                      Semantics::create({.key = key(hour ? kTimePickerHourKey : kTimePickerMinuteKey),
                                         .container = true,
                                         .excludeSemantics = true,
                                         .label = hour ? p.hourLabel : p.minuteLabel,
                                         .value = _texts->number(value, 2),
                                         .focusable = true,
                                         .focused = focused,
                                         .onIncrease = step(1),
                                         .onDecrease = step(-1),
                                         .child = focusable}),
                      IconButton::create({.key = key(hour ? kTimePickerHourDownKey : kTimePickerMinuteDownKey),
                                          .icon = kExpandMore,
                                          .onPressed = step(-1)})}});
  }

  void count(Field which, int by) {
    setState([&] {
      // Counting ends a half-typed number. After typing 1 and pressing up the hour is 2, and a
      // following 5 must not join the old 1 to make 15.
      _pendingDigit.reset();
      if (which == Field::hour) {
        _time.hour = wrap(_time.hour + by, 24);
      } else {
        // The minute turns round without touching the hour: one step up from 9:59 gives 9:00.
        _time.minute = wrap(_time.minute + by, 60);
      }
    });
  }

  KeyEventResult onKey(Field which, const KeyEvent& e) {
    // Releases are ignored so that a key press acts once; repeats pass, so a held arrow keeps
    // counting.
    if (!e.isDown() && !e.isRepeat()) return KeyEventResult::ignored;
    const LogicalKey k = e.logicalKey;
    const bool hour = which == Field::hour;
    if (k == LogicalKey::enter || k == LogicalKey::numpadEnter) {
      // Repeats of Enter are consumed but do not confirm, so holding the key cannot pop more than
      // one route.
      if (e.isDown()) confirm();
      return KeyEventResult::handled;
    }
    if (k == LogicalKey::arrowUp || k == LogicalKey::arrowDown) {
      count(which, k == LogicalKey::arrowUp ? 1 : -1);
      return KeyEventResult::handled;
    }
    if (k == LogicalKey::pageUp || k == LogicalKey::pageDown) {
      // Page keys go by 6 hours or 10 minutes and wrap as well: page up from hour 22 gives 4.
      count(which, (k == LogicalKey::pageUp ? 1 : -1) * (hour ? 6 : 10));
      return KeyEventResult::handled;
    }
    // Arrows move only toward the other field. Right in the minute and left in the hour fall
    // through and are reported as ignored.
    if (k == LogicalKey::arrowRight && hour) {
      _minuteNode->requestFocus();
      return KeyEventResult::handled;
    }
    if (k == LogicalKey::arrowLeft && !hour) {
      _hourNode->requestFocus();
      return KeyEventResult::handled;
    }
    // Only the characters '0' to '9' are taken, whatever digits the locale displays; subtracting
    // '0' gives the digit's value.
    if (e.character && e.character->size() == 1 && (*e.character)[0] >= '0' && (*e.character)[0] <= '9') {
      type(which, (*e.character)[0] - '0');
      return KeyEventResult::handled;
    }
    return KeyEventResult::ignored;
  }

  // A typed digit: the second of two makes the value when it fits, otherwise it starts anew;
  // a value that no further digit could extend is complete, and a complete hour hands over to
  // the minute.
  void type(Field which, int digit) {
    const int highest = which == Field::hour ? 23 : 59;
    int value = digit;
    // Tells whether a second digit could still fit. For the hour 2 may become 20, so it waits,
    // while 3 would be at least 30 and is complete; for the minute the limit lies between 5 and 6.
    bool complete = digit * 10 > highest;
    // Only an hour starting with 2 can fail here, with a second digit from 4 to 9. Such a digit is
    // complete by itself, so 2 then 5 gives hour 5 and moves on. A leading zero works too: 0 then
    // 7 gives 7.
    if (_pendingDigit && *_pendingDigit * 10 + digit <= highest) {
      value = *_pendingDigit * 10 + digit;
      complete = true;
    }
    // The first digit is stored as the value at once, so Enter after a single 1 confirms hour 1.
    setState([&] {
      (which == Field::hour ? _time.hour : _time.minute) = value;
      _pendingDigit = complete ? std::nullopt : std::optional<int>(digit);
    });
    // Runs after the value is stored. A complete minute keeps the focus, and the next digit typed
    // there starts a new number.
    if (complete && which == Field::hour) _minuteNode->requestFocus();
  }

  // Pops without a value, which the caller receives as none.
  void cancel() { Navigator::of(context()).pop(); }
  // The type put in the any must be the one showTimePicker asks routeResultAs for.
  void confirm() { Navigator::of(context()).pop(std::any(_time)); }

  // Stays within 0..23 and 0..59 from initState on.
  TimeOfDay _time;
  // The first digit of an unfinished number in the focused field; empty when the next digit starts
  // a new one.
  std::optional<int> _pendingDigit;
  bool _hourFocused = false;
  bool _minuteFocused = false;
  // The nodes live as long as the state, not the widgets, so the focus survives rebuilds;
  // dispose() releases them.
  FocusNodePtr _hourNode = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "hour"});
  FocusNodePtr _minuteNode = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "minute"});
  std::shared_ptr<const l10n::CalendarTexts> _texts;
};

}  // namespace

std::shared_ptr<StateBase> TimePickerDialog::createState() const { return std::make_shared<TimePickerState>(); }

// The builder keeps its own copy of the options, since it runs after this call may have returned
// and can run again. The future becomes ready when the dialog's route is popped.
async::Future<std::optional<TimeOfDay>> showTimePicker(BuildContext& context, TimePickerOptions options) {
  return showDialog(context, {.builder = [options](BuildContext&) -> WidgetPtr { return TimePickerDialog::create(options); }})
      .then([](const std::any& answer) { return routeResultAs<TimeOfDay>(answer); });
}

}  // namespace korvel::toolkit::ui
