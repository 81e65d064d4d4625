/*
 * Lets the user ask for a payout of the referral balance in a modal bottom sheet and tells the
 * caller when that succeeded. Pressing the button validates the typed amount and destination, then
 * starts a detached coroutine that sends the request. The coroutine returns the result to the
 * sheet only if it is still mounted: success closes it with true, while a failure keeps it open
 * with the message. The busy flag allows one request at a time. Closing the sheet does not cancel
 * a request already sent, and the caller then gets nullopt.
 */
#include "app/widgets/checkout/referral/payout_sheet.h"

#include <algorithm>
#include <any>
#include <limits>
#include <utility>

#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/checkout/referral/referral_money.h"
#include "app/widgets/buttons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Both inputs share this look. The controller is shared with the state, which reads the typed text
// from it on submit and disposes of it.
ui::WidgetPtr field(const char* fieldKey, std::shared_ptr<ui::TextEditingController> controller, std::string hint,
                    ui::TextInputType keyboard) {
  return ui::TextField::create({.key = key(fieldKey),
                                .controller = std::move(controller),
                                .decoration = {.hintText = std::move(hint), .fillColor = KorvelPalette::base},
                                .style = partText(KorvelPalette::white, 15),
                                .maxLines = 1,
                                .keyboardType = keyboard});
}

class PayoutSheetState;
// Declared ahead of the class because submit() calls it, and defined after the class because its
// body calls a member of the finished type.
toolkit::async::Task<void> submitting(std::weak_ptr<ui::StateBase> state, std::string destination, std::string method,
                                      double amount);

// Holds what the user typed and chose, and moves between editing and busy. Changes that should be
// seen go through setState, which has the sheet built again.
class PayoutSheetState final : public ui::State<detail::PayoutSheet> {
 public:
  // The amount starts as the whole balance, so a full payout needs only a destination. The summary
  // is read once here; a later change of it would not overwrite what the user typed.
  void initState() override {
    amount = std::make_shared<ui::TextEditingController>(referralAmountDigits(widget().props.summary.balance));
    destination = std::make_shared<ui::TextEditingController>();
  }

  // The state created both controllers and so disposes of them, before the base class ends its own
  // part.
  void dispose() override {
    amount->dispose();
    destination->dispose();
    ui::State<detail::PayoutSheet>::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ReferralSummary& summary = widget().props.summary;

    ui::WidgetList chips;
    for (const std::string& each : referralPayoutMethods()) {
      // Captures a copy of the method name, since the callback outlives this loop. The chip's new
      // selected value is ignored, so tapping the chosen chip again keeps it chosen and a method
      // is set at all times.
      auto choose = [this, each] { setState([&] { method = each; }); };
      // The chip takes the remote's focus and activation itself; the ring shows where it is.
      chips.push_back(TvFocusRing::create(
          {.borderRadius = 8,
           .child = ui::ChoiceChip::create({.key = key(detail::PayoutSheet::kMethodKeyPrefix + each),
                                            .label = ui::Text::create({.data = texts.tr("referral_payout_method_" + each)}),
                                            .selected = method == each,
                                            .onSelected = [choose](bool) { choose(); },
                                            .showCheckmark = false})}));
    }

    ui::WidgetPtr submitButton;
    // The spinner's box has the height of the button it replaces (48), so the sheet does not jump
    // when a request starts or fails.
    if (busy) {
      submitButton = ui::SizedBox::create(
          {.height = 48, .child = ui::Center::create({.child = PrimaryLoading::create({.side = 22})})});
    } else {
      // The shared primary button is focusable and activatable with the remote itself.
      submitButton = PrimaryTextButton::create({.key = key(detail::PayoutSheet::kSubmitKey),
                                                .label = texts.tr("referral_payout_submit"),
                                                .onPressed = [this] { submit(); },
                                                .width = std::numeric_limits<double>::infinity(),
                                                .height = 48});
    }

    // The destination's hint follows the chosen method, but text already typed there stays when
    // the method changes, because the controller is left alone.
    ui::WidgetList children{
        ui::Center::create({.child = ui::Container::create({
            .decoration = ui::BoxDecoration{.color = KorvelPalette::muted.withOpacity(0.5),
                                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
            .width = 36,
            .height = 4,
            .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 16})),
        })}),
        ui::Text::create({.data = texts.tr("referral_payout_title"), .style = partText(KorvelPalette::white, 20, ui::FontWeight::w700)}),
        ui::SizedBox::create({.height = 6}),
        ui::Text::create({.data = texts.tr("referral_payout_available", {{"amount", _money(summary.balance)}}),
                          .style = partText(KorvelPalette::caption, 14)}),
        ui::SizedBox::create({.height = 16}),
        field(detail::PayoutSheet::kAmountKey, amount, texts.tr("referral_payout_amount"), ui::TextInputType::decimal),
        ui::SizedBox::create({.height = 12}),
        ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}),
        ui::SizedBox::create({.height = 12}),
        field(detail::PayoutSheet::kDestinationKey, destination, texts.tr("referral_payout_destination_" + method),
              ui::TextInputType::text),
    };
    // Without an error neither the text nor its gap is added.
    if (error) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(ui::Text::create({.key = key(detail::PayoutSheet::kErrorKey),
                                           .data = *error,
                                           .style = partText(KorvelPalette::warning, 13, ui::FontWeight::w500)}));
    }
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(std::move(submitButton));
    children.push_back(ui::SizedBox::create({.height = 12}));
    children.push_back(
        ui::Text::create({.data = texts.tr("referral_payout_manual_hint"), .style = partText(KorvelPalette::muted, 12)}));

    // The height the on-screen keyboard covers. With a keyboard of 300 the padding lifts the
    // content by 300, and the scroll view keeps the rest reachable in the space that is left.
    const double keyboard = ui::MediaQuery::viewInsetsOf(context).bottom;
    return ui::Padding::create(
        {.key = key(detail::PayoutSheet::kKey),
         .padding = ui::EdgeInsets::only({.bottom = keyboard}),
         .child = ui::SingleChildScrollView::create(
             {.child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(20, 12, 20, 24),
                                            .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                         .children = std::move(children)})})})});
  }

  void submit() {
    // The button is gone once the busy state is built, but a second press can come before that
    // frame; this line stops it from sending the payout twice.
    if (busy) return;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
    const ReferralSummary& summary = widget().props.summary;
    const double value = referralPayoutAmount(amount->text());
    // Text that is not a number counts as 0 and so ends here too whenever the minimum is above 0.
    // With a minimum of 20, "12,5" is read as 12.5 and refused.
    if (value < summary.minPayout) {
      setState([&] { error = texts.tr("referral_payout_too_small", {{"min", _money(summary.minPayout)}}); });
      return;
    }
    // Blanks around the destination are dropped, so an entry of spaces alone counts as missing.
    // Its format is not checked here for any method.
    const std::string to(text::trim(destination->text()));
    if (to.empty()) {
      setState([&] { error = texts.tr("referral_payout_destination_required"); });
      return;
    }
    // Set before the request starts, so that a further press is refused from now on; the old error
    // goes away with the same rebuild.
    setState([&] {
      busy = true;
      error.reset();
    });
    // The weak pointer lets the sheet be destroyed while the request runs. Nobody awaits the task,
    // hence ignore(); its result comes back through answered().
    submitting(weak_from_this(), to, method, value).ignore();
  }

  // Uses the context and setState, so it must be called only while the sheet is mounted;
  // submitting() checks that first. On failure the typed values stay for another try.
  void answered(const DataOrFailure<ReferralPayout>& result) {
    if (result.isSuccess()) {
      // The value popped here is what showReferralPayoutSheet turns into its own result.
      ui::Navigator::of(context()).pop(std::any(true));
      return;
    }
    setState([&] {
      busy = false;
      error = result.message();
    });
  }

  std::shared_ptr<ui::TextEditingController> amount;
  std::shared_ptr<ui::TextEditingController> destination;
  // The method selected at the start. It is also the ending of the text key for the destination
  // hint, so each method needs such a text.
  std::string method = "card";
  bool busy = false;
  std::optional<std::string> error;
};

// Takes its arguments by value because it goes on after submit() has returned, when references to
// that function's locals would dangle.
toolkit::async::Task<void> submitting(std::weak_ptr<ui::StateBase> state, std::string destination, std::string method,
                                      double amount) {
  toolkit::async::Task<DataOrFailure<ReferralPayout>> request =
      requestReferralPayout(std::move(destination), std::move(method), amount);
  DataOrFailure<ReferralPayout> result = co_await request;
  // Two ways of being gone are covered: the state may be destroyed, so that lock() gives null, or
  // still be held somewhere though already unmounted.
  std::shared_ptr<ui::StateBase> live = state.lock();
  // The sheet went away meanwhile: nothing is left to tell.
  if (!live || !live->mounted()) co_return;
  // The cast holds because submit() is the only caller and passes its own state.
  static_cast<PayoutSheetState&>(*live).answered(result);
}

}  // namespace

// Reads the amount with either decimal sign: " 12,50 " becomes "12.50" and gives 12.5. A comma is
// always the decimal sign, so "1,234" means 1.234. Empty or unreadable text gives 0.
double referralPayoutAmount(std::string_view typed) {
  std::string text(text::trim(typed));
  std::replace(text.begin(), text.end(), ',', '.');
  return text::realNumber(text).value_or(0);
}

std::shared_ptr<ui::StateBase> detail::PayoutSheet::createState() const { return std::make_shared<PayoutSheetState>(); }

// The future completes when the sheet closes, with true after a successful request and nullopt
// otherwise; false is never delivered.
toolkit::async::Future<std::optional<bool>> showReferralPayoutSheet(ui::BuildContext& context, ReferralSummary summary) {
  // Created once and captured, so each run of the builder returns the same widget with the same
  // summary.
  ui::WidgetPtr sheet = detail::PayoutSheet::create({.summary = std::move(summary)});
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [sheet](ui::BuildContext&) { return sheet; },
                .isScrollControlled = true,
                .backgroundColor = KorvelPalette::darkSurface});
  return closed.then([](const std::any& answer) -> std::optional<bool> {
    // The pointer form of any_cast gives null for an empty or differently typed answer instead of
    // throwing, which covers a sheet dismissed without a result.
    if (const bool* requested = std::any_cast<bool>(&answer); requested != nullptr && *requested) return true;
    return std::nullopt;
  });
}

}  // namespace korvel::app
