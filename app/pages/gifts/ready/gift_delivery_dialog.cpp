/*
 * Shows a modal dialog that collects an e-mail address, a send time and a copy flag, and hands
 * them back as one result. showGiftDeliveryDialog seeds the dialog from its arguments; from then
 * on the state object holds the edits. Chip and button callbacks hold only weak references to that
 * state and check that it is still mounted before touching it. Picking a moment is a coroutine
 * running two pickers in turn, and nothing is stored until both have ended. Sending checks the
 * address first, then the moment, and only a pass of both closes the dialog with a value.
 */
#include "app/pages/gifts/ready/gift_delivery_dialog.h"

#include <any>
#include <memory>
#include <utility>

#include "app/pages/gifts/delivery/gift_delivery_moment.h"
#include "app/pages/gifts/purchase/gift_purchase_rules.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/pickers/date_picker_dialog.h"
#include "platform/toolkit/ui/widgets/pickers/time_picker_dialog.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Starting values only: the state copies email and copyToMe once, and later edits never flow back
// here.
struct DeliveryDialogProps {
  ui::KeyRef key;
  std::string email;
  bool copyToMe = false;
};

class DeliveryDialog final : public ui::PropsWidget<DeliveryDialog, ui::StatefulWidget, DeliveryDialogProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

// Holds the edits while the dialog is open. An empty _at means "send now", so the two chips are
// drawn as opposites from that one field and cannot both look selected.
class DeliveryDialogState final : public ui::State<DeliveryDialog> {
 public:
  using Weak = std::weak_ptr<DeliveryDialogState>;

  void initState() override {
    // The controller owns the text from here on; build() passes it to the field and send() reads
    // it back, so a rebuild does not reset what was typed.
    _email->setText(widget().props.email);
    _copyToMe = widget().props.copyToMe;
  }
  void dispose() override { _email->dispose(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
    const ui::ThemeData& theme = ui::Theme::of(context);
    Weak weak = self();
    // The date chip doubles as the display of the choice: it invites a pick while _at is empty and
    // shows the formatted moment afterwards.
    const std::string when = _at ? giftDeliveryMomentLabel(context, *_at) : t.tr("gift_delivery_pick_date");
    ui::WidgetList content = {
        ui::TextField::create({.key = key(kGiftDeliveryDialogEmailKey),
                               .controller = _email,
                               .decoration = {.labelText = t.tr("gift_field_recipient_email"), .errorText = _error},
                               .keyboardType = ui::TextInputType::emailAddress}),
        ui::SizedBox::create({.height = 12}),
        ui::Wrap::create({.spacing = 8,
                          .runSpacing = 8,
                          .children = {ui::ChoiceChip::create({.key = key(kGiftDeliveryDialogNowKey),
                                                               .label = ui::Text::create({.data = t.tr("gift_delivery_now")}),
                                                               .selected = !_at,
                                                               .onSelected =
                                                                   [weak](bool) {
                                                                     // The callback can outlive the dialog, so it locks
                                                                     // the weak pointer and checks mounted() before
                                                                     // setState.
                                                                     if (auto me = weak.lock(); me && me->mounted()) {
                                                                       me->setState([&] {
                                                                         // _day is left alone, so a later tap on the date
                                                                         // chip opens the picker at the day chosen before.
                                                                         me->_at.reset();
                                                                         me->_momentError.reset();
                                                                       });
                                                                     }
                                                                   }}),
                                       ui::ChoiceChip::create({.key = key(kGiftDeliveryDialogDateKey),
                                                               .label = ui::Text::create({.data = when}),
                                                               .selected = _at.has_value(),
                                                               .onSelected = [weak](bool) { pickMoment(weak).ignore(); }})}}),
        ui::SizedBox::create({.height = 8}),
    };
    // Pushed between the chips and the copy tile, so the message sits right under the choice it
    // concerns; this order of the push_back calls is the order on screen.
    if (_momentError) {
      content.push_back(ui::Text::create({.key = key(kGiftDeliveryDialogErrorKey),
                                          .data = *_momentError,
                                          .style = theme.textTheme.bodySmall.withColor(theme.colorScheme.error)}));
    }
    content.push_back(
        GiftCopyToMeTile::create({.key = key(kGiftDeliveryDialogCopyKey),
                                  .value = _copyToMe,
                                  .onChanged = [weak](bool on) {
                                    if (auto me = weak.lock(); me && me->mounted()) me->setState([&] { me->_copyToMe = on; });
                                  }}));
    return ui::AlertDialog::create(
        {.key = key("gift-delivery-dialog"),
         .title = ui::Text::create({.data = t.tr("gift_delivery_dialog_title")}),
         .content = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                        .children = std::move(content)}),
         .actions = {ui::TextButton::create({.key = key(kGiftDeliveryDialogCancelKey),
                                             .onPressed = [weak] {
                                               // Pops without a value, which the caller receives as
                                               // an empty choice, the same as a dismissal.
                                               if (auto me = weak.lock(); me && me->mounted()) ui::Navigator::of(me->context()).pop();
                                             },
                                             .child = ui::Text::create({.data = t.tr("cancel")})}),
                     ui::TextButton::create({.key = key(kGiftDeliveryDialogOkKey),
                                             .onPressed = [weak] {
                                               if (auto me = weak.lock(); me && me->mounted()) me->send();
                                             },
                                             .child = ui::Text::create({.data = t.tr("gift_delivery_send")})})}});
  }

 private:
  Weak self() { return std::static_pointer_cast<DeliveryDialogState>(shared_from_this()); }

  // The date picker, then the time picker; the moment is kept once a day is chosen.
  static async::Task<> pickMoment(Weak weak) {
    // The coroutine is static and takes a weak pointer, so it does not keep the state alive while
    // a picker is open. The pattern repeats at each wait: drop the strong pointer, await, lock
    // again, check mounted().
    auto me = weak.lock();
    if (!me || !me->mounted() || me->_picking) co_return;
    // Set without setState because build() does not read it. Each path that ends with the dialog
    // still mounted has to clear it, or the date chip would stop responding.
    me->_picking = true;
    const toolkit::l10n::Localizations& t = ui::Localizations::of(me->context());
    const ui::CalendarDay today = giftLocalDay(giftDeviceNow());
    // With today at 10 March and no earlier choice, the picker opens at 11 March and starts from
    // 10 March. Today itself is allowed, which is why send() has to compare the time as well.
    async::Future<std::optional<ui::CalendarDay>> askingDay = ui::showDatePicker(
        me->context(),
        giftDeliveryDateOptions(t, me->_day.value_or(ui::addDays(today, 1)), today, ui::addDays(today, kGiftDeliveryDaysAhead)));
    me.reset();
    const std::optional<ui::CalendarDay> day = co_await askingDay;
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // A dismissed date picker ends the flow before the time picker; _at and _day keep their
    // earlier values.
    if (!day) {
      me->_picking = false;
      co_return;
    }
    // Looked up again rather than reusing t, since the dialog may have been rebuilt with other
    // localizations during the wait.
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(me->context());
    const ui::TimeOfDay nine{.hour = kGiftDeliveryDefaultHour, .minute = 0};
    async::Future<std::optional<ui::TimeOfDay>> askingTime =
        ui::showTimePicker(me->context(), giftDeliveryTimeOptions(texts, nine));
    me.reset();
    // Dismissing the time picker does not cancel the pick: 10 March with no time chosen becomes 10
    // March at the default hour.
    const ui::TimeOfDay at = (co_await askingTime).value_or(nine);
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    const std::optional<time::WallTime> moment = giftLocalMoment(*day, at);
    me->setState([&] {
      me->_picking = false;
      // When day and time give no moment, only the picking flag is cleared and the earlier choice
      // stays.
      if (!moment) return;
      // The day and the moment are stored together, so the chip's label and the day the picker
      // next opens at agree.
      me->_day = *day;
      me->_at = moment;
      me->_momentError.reset();
    });
  }

  void send() {
    const std::string email(text::trimUnicodeSpace(_email->text()));
    if (!giftEmailValid(email)) {
      setState([&] { _error = ui::Localizations::of(context()).tr("gift_error_email_invalid"); });
      return;
    }
    // Today's day with a time already gone: the card would be "scheduled" for the past.
    if (_at && *_at <= giftDeviceNow()) {
      setState([&] { _momentError = ui::Localizations::of(context()).tr("gift_error_delivery_past"); });
      return;
    }
    // The std::any must hold exactly GiftDeliveryChoice, the type showGiftDeliveryDialog asks for
    // when it unpacks the route's result.
    ui::Navigator::of(context()).pop(std::any(GiftDeliveryChoice{.email = email, .copyToMe = _copyToMe, .at = _at}));
  }

  std::shared_ptr<ui::TextEditingController> _email = std::make_shared<ui::TextEditingController>();
  bool _copyToMe = false;
  std::optional<std::string> _error;
  // Kept apart from _error: that one is drawn inside the address field, this one as a separate
  // line under the chips. Choosing either chip's outcome clears it.
  std::optional<std::string> _momentError;
  // The chosen moment and its day on the device's clock (what the date picker opens at).
  std::optional<time::WallTime> _at;
  std::optional<ui::CalendarDay> _day;
  // While the pickers are open (a second tap on the chip opens nothing more).
  bool _picking = false;
};

std::shared_ptr<ui::StateBase> DeliveryDialog::createState() const { return std::make_shared<DeliveryDialogState>(); }

}  // namespace

toolkit::async::Future<std::optional<GiftDeliveryChoice>> showGiftDeliveryDialog(ui::BuildContext& context,
                                                                                  std::string email, bool copyToMe) {
  // The builder runs after this function's parameters may be gone, so it captures the address and
  // the flag by value.
  return ui::showDialog(context, {.builder = [email, copyToMe](ui::BuildContext&) -> ui::WidgetPtr {
                          return DeliveryDialog::create({.email = email, .copyToMe = copyToMe});
                        }})
      .then([](const std::any& answer) { return ui::routeResultAs<GiftDeliveryChoice>(answer); });
}

}  // namespace korvel::app
