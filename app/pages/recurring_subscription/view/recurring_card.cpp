/*
 * Builds the widget tree of one subscription card from a RecurringSubscription and the page state.
 * _card collects rows from top to bottom in one list, asking the value functions of
 * recurring_card_values.h what to show and the helpers of the unnamed namespace for the larger
 * parts. Taps run the other way: handlers made with later(...) are given a page pointer and call a
 * page action, with a copy of the subscription where the action needs one. Whether the card is
 * busy is worked out once in _card, from page._busyId, and handed down to the parts that drop
 * their handlers meanwhile.
 */
#include "app/pages/recurring_subscription/view/recurring_card.h"

#include <string>
#include <utility>

#include "app/pages/recurring_subscription/actions/recurring_actions.h"
#include "app/pages/recurring_subscription/actions/recurring_page_actions.h"
#include "app/pages/recurring_subscription/view/recurring_card_values.h"
#include "app/pages/recurring_subscription/view/recurring_view_parts.h"
#include "app/services/checkout/cancel/money_floor.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/widgets/checkout/quantity/subscription_quantity_selector.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::recurring_page {

namespace ui = toolkit::ui;
using PagePtr = std::shared_ptr<RecurringSubscriptionPageState>;

namespace {

ui::Color toneColor(TitleTone tone) {
  switch (tone) {
    case TitleTone::orange: return kOrange;
    case TitleTone::secondary: return kSecondary;
    case TitleTone::white: return KorvelPalette::white;
  }
  // Reached only by a value outside the three enumerators. The switch has no default, so a
  // compiler that checks enum switches can point out a tone added without a colour.
  return KorvelPalette::white;
}

// One colour serves twice: at full strength for the text and at alpha 0x2E (46 of 255, about 18%)
// for the background, so a caller picks a single colour. Passing std::nullopt leaves the container
// without a key.
ui::WidgetPtr chip(std::optional<std::string> key, std::string text, ui::Color color) {
  return ui::Container::create({.key = key ? elementKey(*key) : nullptr,
                                .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3}),
                                .decoration = ui::BoxDecoration{.color = color.withAlpha(0x2E),
                                                                .borderRadius = ui::BorderRadius::circular(8)},
                                .child = line(std::move(text), color, std::nullopt, ui::FontWeight::w600, 11)});
}

ui::WidgetPtr header(RecurringSubscriptionPageState& page, const RecurringSubscription& s) {
  const std::string id = std::to_string(s.id);
  ui::WidgetList left{line(page.text(titleKey(s)), toneColor(titleTone(s)), std::nullopt, ui::FontWeight::w700, 16)};
  // The reference wins over the id as the visible number: id 42 with an empty reference shows
  // "#42", with reference "A7" it shows "#A7". With no reference and an id of 0 or less there is
  // no number chip. The element key uses the id in both cases, so it does not change with the
  // reference.
  if (!s.reference.empty() || s.id > 0) {
    left.push_back(chip("recurring-number-" + id, "#" + (s.reference.empty() ? id : s.reference), kSecondary));
  }
  const bool shared = page._isShared(s);
  // The badge words are literals that do not go through page.text, so they read the same in every
  // language.
  left.push_back(chip("recurring-tier-" + id, shared ? "SHARED" : "PERSONAL", shared ? kPurple : KorvelPalette::accent));
  // Expanded gives the title and chips the width left over by the payment method, and Wrap moves
  // chips that do not fit to a further line instead of overflowing the row.
  ui::WidgetList row{ui::Expanded::create({.child = ui::Wrap::create({.spacing = 8,
                                                                       .runSpacing = 6,
                                                                       .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                                                       .children = std::move(left)})})};
  // Tests the raw field before methodLabel is called, so an empty paymentMethod leaves out both
  // the spacer and the label, for store subscriptions too.
  if (!s.paymentMethod.empty()) {
    const MethodLabel method = methodLabel(s);
    row.push_back(ui::SizedBox::create({.width = 8}));
    // With translate set the text is a key for page.text. Otherwise it is shown as it stands, as
    // for "Google Pay" or a method that has no key.
    row.push_back(line(method.translate ? page.text(method.text) : method.text, kSecondary));
  }
  return ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(row)});
}

// Takes the place of the plain status line when StatusLine.authorizedBox is set. It names its text
// keys itself and does not read StatusLine.key, so changing the key in statusLine does not change
// what is shown here.
ui::WidgetPtr authorizedBox(RecurringSubscriptionPageState& page, const RecurringSubscription& s) {
  return tintedPanel(
      "recurring-authorized-" + std::to_string(s.id), KorvelPalette::accent,
      ui::Row::create({.children = {PrimaryLoading::create({.side = 16}), ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Column::create(
                                                              {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                               .children = {line(page.text("recurring_status_authorized"),
                                                                                 KorvelPalette::white, std::nullopt,
                                                                                 ui::FontWeight::w600),
                                                                            line(page.text("recurring_authorized_hint"))}})})}}));
}

// Expects a serviceId above 0, which _card checks before calling. The handlers copy s and
// serviceId, because they run long after this call has returned and the reference may no longer be
// valid.
ui::WidgetPtr serviceChip(RecurringSubscriptionPageState& page, const RecurringSubscription& s, std::int64_t serviceId,
                          bool busy) {
  const std::string sid = std::to_string(serviceId);
  // While the card is busy the chip keeps its parts and its place, but both controls take the
  // border colour and get empty handlers.
  const ui::Color color = busy ? kCardBorder : KorvelPalette::caption;
  ui::WidgetList parts{ui::KeyedSubtree::create(
      {.key = elementKey("recurring-open-service-" + sid),
       .child = pressable({.onPressed = busy ? std::function<void()>() : later(page, [s, serviceId](PagePtr p) {
                                                                       _openService(p, s, serviceId);
                                                                     }),
                           .ringRadius = 6},
                          ui::Text::create({.data = "#" + sid,
                                            .style = ui::TextStyle{.color = color,
                                                                   .fontSize = 13,
                                                                   .decoration = ui::TextDecoration::underline}}))})};
  // Tests the status alone, not isPendingGateway. _card builds no chips for a pending gateway
  // order, so this leaves out the cancel cross for a pending subscription billed elsewhere, such
  // as managedBy "apple".
  if (s.status != "pending") {
    parts.push_back(ui::SizedBox::create({.width = 4}));
    parts.push_back(ui::KeyedSubtree::create(
        {.key = elementKey("recurring-cancel-service-" + sid),
         .child = pressable({.onPressed = busy ? std::function<void()>() : later(page, [s, serviceId](PagePtr p) {
                                                                         _cancelService(p, s, serviceId);
                                                                       }),
                             .ringRadius = 6},
                            ui::Icon::create({.icon = ui::Icons::close, .size = 14, .color = color}))}));
  }
  // MainAxisSize::min keeps the chip as wide as its content. At the default size the row would
  // fill the available width and the surrounding Wrap could place only one chip per line.
  return ui::Container::create({.key = elementKey("recurring-service-" + sid),
                                .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4}),
                                .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = kCardBorder, .width = 1}),
                                                                .borderRadius = ui::BorderRadius::circular(8)},
                                .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(parts)})});
}

// The action takes only the page, so the tapped subscription is not passed on to _useFreeSlot.
ui::WidgetPtr freeSlotPanel(RecurringSubscriptionPageState& page, const RecurringSubscription& s, bool busy) {
  const std::string id = std::to_string(s.id);
  ui::WidgetPtr text = line(page.text("recurring_free_slots", {{"count", std::to_string(s.freeSlots)}}), KorvelPalette::white);
  ui::WidgetPtr button = actionButton({.label = page.text("recurring_use_free_slot"),
                                       .action = busy ? std::function<void()>() : later(page, [](PagePtr p) { _useFreeSlot(p); }),
                                       .key = "recurring-use-slot-" + id});
  // The layout depends on the width the panel gets, known only at layout time, so the choice is
  // made inside the builder. It captures text and button by value because it runs after this
  // function has returned. At a width of 360 the button stands beside the text; at 359 it moves
  // below it.
  return tintedPanel("recurring-free-slots-" + id, KorvelPalette::accent,
                     ui::LayoutBuilder::create({.builder = [text, button](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
                       if (!c.hasBoundedWidth() || c.maxWidth >= 360) {
                         return ui::Row::create({.children = {ui::Expanded::create({.child = text}),
                                                              ui::SizedBox::create({.width = 12}), button}});
                       }
                       return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                  .children = {text, ui::SizedBox::create({.height = 8}), button}});
                     }}));
}

// Maps a control to its tap handler. Each handler that needs the subscription holds its own copy,
// so it acts on the values the card was drawn with, even if the page has loaded newer ones since.
std::function<void()> controlAction(RecurringSubscriptionPageState& page, const RecurringSubscription& s, CardAction a) {
  switch (a) {
    case CardAction::reconfirm: return later(page, [s](PagePtr p) { _confirmPayment(p, s); });
    case CardAction::applyQuantity: return later(page, [s](PagePtr p) { _applyQuantity(p, s); });
    case CardAction::payAgain: return later(page, [s](PagePtr p) { _payAgain(p, s); });
    case CardAction::payRenewal: return later(page, [s](PagePtr p) { payRenewal(p, s); });
    case CardAction::closePending: return later(page, [s](PagePtr p) { _closePending(p, s); });
    case CardAction::cancel: return later(page, [s](PagePtr p) { _cancel(p, s); });
    case CardAction::resume: return later(page, [s](PagePtr p) { _resume(p, s); });
    // Needs nothing from the page, so it is not wrapped in later and captures only the
    // subscription.
    case CardAction::storeManage: return [s] { openStoreManagement(s); };
    // Has no handler: actionRow draws this control as text and skips the call for it. The case
    // keeps the switch complete.
    case CardAction::resumeUnavailable: return {};
  }
  return {};
}

// Keeps the order given by cardControls, which decides both which controls appear and where.
ui::WidgetPtr actionRow(RecurringSubscriptionPageState& page, const RecurringSubscription& s) {
  ui::WidgetList controls;
  for (const CardControl& c : cardControls(page, s)) {
    // Explains why resuming is not offered, so it becomes a line of text and not a button. It
    // still carries the control's element key.
    if (c.action == CardAction::resumeUnavailable) {
      controls.push_back(line(page.text(c.labelKey), kSecondary, c.elementKey));
      continue;
    }
    controls.push_back(actionButton({.label = page.text(c.labelKey),
                                     .action = controlAction(page, s, c.action),
                                     .filled = c.filled,
                                     .destructive = c.destructive,
                                     .key = c.elementKey}));
  }
  return ui::Wrap::create({.spacing = 10, .runSpacing = 10, .crossAxisAlignment = ui::WrapCrossAlignment::center,
                           .children = std::move(controls)});
}

}  // namespace

ui::WidgetPtr _sharedSlotsRow(RecurringSubscriptionPageState& page, ui::BuildContext&, const RecurringSubscription& s,
                              bool busy) {
  const std::string id = std::to_string(s.id);
  // A count below 1 means there is no slot to use, so the panel changes its text and leaves out
  // the button that fills a slot.
  const bool none = s.freeSlots < 1;
  ui::WidgetList buttons;
  if (!none) {
    buttons.push_back(actionButton({.label = page.text("shared_add_vpn_to_slot"),
                                    .action = busy ? std::function<void()>() : later(page, [](PagePtr p) { _useSharedSlot(p); }),
                                    .key = "recurring-shared-use-slot-" + id}));
  }
  // Present in both cases, but filled only when it is the sole button. With freeSlots 2 it stands
  // unfilled after the add button; with freeSlots 0 it is alone and filled.
  buttons.push_back(actionButton({.label = page.text("shared_new_subscription"),
                                  .action = busy ? std::function<void()>() : later(page, [](PagePtr p) { _addSharedSlot(p); }),
                                  .filled = none,
                                  .key = "recurring-shared-new-subscription-" + id}));
  return tintedPanel(
      "recurring-shared-slots-" + id, KorvelPalette::accent,
      ui::Column::create(
          {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
           .children = {line(none ? page.text("shared_no_free_slots")
                                  : page.text("shared_slots_free", {{"count", std::to_string(s.freeSlots)}}),
                             KorvelPalette::white, "recurring-shared-free-" + id),
                        ui::SizedBox::create({.height = 6}),
                        line(page.text("shared_gateway_no_add_slot"), kSecondary, "recurring-shared-gateway-note-" + id, {}, 12),
                        ui::SizedBox::create({.height = 10}),
                        ui::Wrap::create({.spacing = 10, .runSpacing = 10, .children = std::move(buttons)})}}));
}

ui::WidgetPtr _card(RecurringSubscriptionPageState& page, ui::BuildContext& context, const RecurringSubscription& s) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string id = std::to_string(s.id);
  // Only the card whose id the page holds as busy is blocked; cards with other ids keep their
  // controls.
  const bool busy = page._busyId == s.id;
  // True only for unpaid gateway orders. A store subscription with status "pending" counts as not
  // pending here and still gets the usage rows below.
  const bool pending = isPendingGateway(s);
  const std::string months = std::to_string(s.termMonths);
  auto gap = [](double h) { return ui::SizedBox::create({.height = h}); };

  ui::WidgetList rows{header(page, s), gap(10)};
  // For a pending order both this line and the total follow the selector before the choice is
  // applied. With quantity 2, total 10 and 3 picked, the plan line uses 3 slots at a unit price of
  // 5 and the total line uses 15. Other subscriptions show their stored quantity and total.
  rows.push_back(line(page.text("recurring_plan_line",
                                {{"slots", slotCountLabel(texts, pending ? chosenQuantity(page, s) : s.quantity)},
                                 {"unit", formatMoneyFloor(unitPrice(s))},
                                 {"currency", s.currency},
                                 {"months", months}}),
                      KorvelPalette::white, "recurring-plan-line-" + id));
  rows.push_back(gap(4));
  rows.push_back(line(page.text("recurring_total_line",
                                {{"total", formatMoneyFloor(pending ? chosenTotal(page, s) : s.totalAmount)},
                                 {"currency", s.currency},
                                 {"months", months}}),
                      kSecondary, "recurring-period-line-" + id));
  // The gap is added together with the line, so a card without a status keeps even spacing.
  if (std::optional<StatusLine> status = statusLine(s)) {
    rows.push_back(gap(8));
    if (status->authorizedBox) {
      rows.push_back(authorizedBox(page, s));
    } else {
      // The date argument is passed for each key. The pending and past due lines carry no date, so
      // dateText is then given an empty optional.
      rows.push_back(line(page.text(status->key, {{"date", dateText(context, status->date)}}),
                          status->tone == StatusTone::orange ? kOrange : kSecondary));
    }
  }
  // Shown only for a change still to come: with quantity 3, a pendingQuantity of 5 adds the line,
  // while 3 or 0 adds nothing.
  if (s.pendingQuantity > 0 && s.pendingQuantity != s.quantity) {
    rows.push_back(gap(6));
    rows.push_back(line(page.text("recurring_pending_quantity", {{"quantity", std::to_string(s.pendingQuantity)}})));
  }
  // Usage, services and slots are left out for an unpaid gateway order.
  if (!pending) {
    rows.push_back(gap(10));
    rows.push_back(line(page.text("recurring_vpns_in_use",
                                  {{"used", std::to_string(s.usedSlots)}, {"quantity", std::to_string(s.quantity)}}),
                        KorvelPalette::white));
    // An element that did not read as a service id is 0: it gets no chip, since opening or
    // cancelling it would act on a service that does not exist.
    ui::WidgetList chips;
    for (std::int64_t serviceId : s.serviceIds) {
      if (serviceId > 0) chips.push_back(serviceChip(page, s, serviceId, busy));
    }
    // Tests the chips and not serviceIds, so a list holding only zeros brings up neither the label
    // nor the hint.
    if (!chips.empty()) {
      rows.push_back(gap(8));
      rows.push_back(line(page.text("recurring_services_label"), kSecondary, std::nullopt, {}, 12));
      rows.push_back(gap(6));
      rows.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
      // Must match the condition in serviceChip that adds the cancel cross, or the hint would
      // describe a control that is not there.
      if (s.status != "pending") {
        rows.push_back(gap(6));
        rows.push_back(line(page.text("recurring_cancel_service_hint"), kSecondary, std::nullopt, {}, 12));
      }
    }
    // The shared test comes first, so an active shared subscription gets its own panel even with
    // no free slots, since that panel also offers a new subscription. A shared one that is not
    // active falls through to the ordinary panel, if it has free slots.
    if (page._isShared(s) && s.isActive()) {
      rows.push_back(gap(10));
      rows.push_back(_sharedSlotsRow(page, context, s, busy));
    } else if (s.freeSlots > 0) {
      rows.push_back(gap(10));
      rows.push_back(freeSlotPanel(page, s, busy));
    }
  }
  // Depends on the subscription alone. The matching button in cardControls also needs
  // page._webCheckoutAllowed, so the note can appear without it.
  if (s.needsPaymentConfirmation()) {
    rows.push_back(gap(10));
    ui::WidgetList note{line(page.text("recurring_reconfirm_hint"), kOrange)};
    if (s.resubscribeChargeAt) {
      note.push_back(gap(4));
      note.push_back(line(page.text("recurring_reconfirm_charge_at", {{"date", dateText(context, s.resubscribeChargeAt)}})));
    }
    rows.push_back(ui::Column::create({.key = elementKey("recurring-reconfirm-note-" + id),
                                       .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                       .children = std::move(note)}));
  }
  // Applying a new quantity is offered only with web checkout allowed, so the selector is tied to
  // the same flag.
  if (page._webCheckoutAllowed && pending && s.canChangeQuantity) {
    rows.push_back(gap(10));
    // The selector's callback holds the page weakly. A strong pointer would keep the page state
    // alive as long as the widget; this way a change that arrives when mountedPage yields no page
    // is dropped.
    const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    rows.push_back(SubscriptionQuantitySelector::create(
        {.key = elementKey("recurring-quantity-" + id),
         .value = chosenQuantity(page, s),
         .minimum = 1,
         .maximum = 20,
         .onChanged = [weak, s](int quantity) {
           if (PagePtr p = RecurringSubscriptionPageState::mountedPage(weak)) chooseQuantity(*p, s, quantity);
         }}));
    rows.push_back(gap(4));
    rows.push_back(line(page.text("subscription_slot_explainer"), kSecondary, std::nullopt, {}, 12));
  }
  rows.push_back(gap(12));
  // The loading indicator replaces the whole action row, so none of its actions can be started
  // while one is running for this card.
  if (busy) {
    rows.push_back(ui::Center::create({.child = PrimaryLoading::create({.side = 28})}));
  } else {
    rows.push_back(actionRow(page, s));
  }
  // The key joins managedBy and the id, so a gateway and a store subscription that share an id
  // stay distinct, as in "recurring-card-gateway-42". The last argument is true only for an active
  // subscription that is not set to end.
  return cardFrame("recurring-card-" + s.managedBy + "-" + id,
                   ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}),
                   s.isActive() && !isEnding(s));
}

}  // namespace korvel::app::recurring_page
