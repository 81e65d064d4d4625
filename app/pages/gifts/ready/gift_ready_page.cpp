/*
 * Draws one gift with the actions its status allows, and runs those actions against the gift API.
 * The state keeps its own copy of the gift; a refresh, the recurring panel and successful backend
 * calls replace that copy, and the next build derives headline, card and buttons from it. Actions
 * are static coroutines over a weak pointer: they lock it, copy what they need, release it while
 * waiting, then lock and check again before touching the page. One flag covers backend actions and
 * a second covers sharing, so the two do not block each other. Outcomes are reported through a
 * single toast with a timer.
 */
#include "app/pages/gifts/gift_ready_page.h"

#include <any>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/card/gift_card_view.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/features/gifts/ui/gift_icons.h"
#include "app/features/gifts/ui/gift_status_look.h"
#include "app/pages/gifts/purchase/gift_purchase_page.h"
#include "app/pages/gifts/ready/gift_delivery_dialog.h"
#include "app/pages/gifts/ready/gift_pending_actions.h"
#include "app/pages/gifts/ready/gift_share.h"
#include "app/pages/gifts/recurring/gift_recurring_panel.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/gifts/gift_code.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/dates/service_dates.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/styled_text.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv_qr/qr_code_view.h"
#include "lib/text/trim.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using async::Task;
using Localizations = toolkit::l10n::Localizations;

// Read anew each time a toast is shown, so a changed value applies from the next message on.
time::Duration GiftReadyPage::toastFor = std::chrono::seconds(3);

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// An absent time gives an empty string, so the surrounding sentence is still built, with nothing
// in the date's place. The locale comes from the interface's texts.
std::string dateText(const Localizations& t, const std::optional<time::WallTime>& at, bool withTime = false) {
  if (!at) return "";
  const std::string locale = serviceDateLocale(t);
  return withTime ? formatServiceDateTime(time::toMicroTime(*at), locale) : formatServiceDate(time::toMicroTime(*at), locale);
}

// Owns the gift as the page currently knows it. The widget's props supply only the starting gift
// and whether the user has just paid.
class GiftReadyPageState final : public ui::State<GiftReadyPage> {
 public:
  using Weak = std::weak_ptr<GiftReadyPageState>;

  void initState() override {
    // Copied once. Later changes go to _gift, and build() never returns to the gift in the props,
    // which may be out of date by then.
    _gift = widget().props.gift;
    AppActionEvents::send("gift_ready_viewed", {{"gift_id", _gift.id}});
  }
  // Stops a pending toast from firing after the page is gone; the timer's callback also checks
  // mounted() on its own.
  void dispose() override { _toastTimer.cancel(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Localizations& t = ui::Localizations::of(context);
    Weak weak = self();
    // Headline and actions are built here, outside the layout builder, so both layouts below place
    // the same widgets and only their arrangement depends on the width.
    ui::WidgetPtr headline = headlineView(t);
    ui::WidgetPtr actions = actionsView(t);
    // The layout builder's callback runs later, during layout, so it captures its own copy of the
    // gift instead of a pointer to the state.
    const Gift gift = _gift;
    ui::WidgetPtr body = ui::LayoutBuilder::create(
        {.builder = [headline, actions, gift](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
           // The width tested is what the layout gives the body, after the scroll view's 20 pixels
           // of padding on each side, not the window's width.
           const bool wide = c.maxWidth >= GiftReadyPage::kWideLayout;
           ui::WidgetPtr card = cardOf(gift);
           if (wide) {
             // At the full 1080 pixels, the 24 pixel gap leaves 1056 to share 5 to 6: 480 for
             // headline and card, 576 for the actions. The card is capped at 380 inside its
             // column.
             return ui::Align::create(
                 {.alignment = ui::Alignment::topCenter,
                  .child = ui::ConstrainedBox::create(
                      {.constraints = ui::BoxConstraints{.maxWidth = 1080},
                       .child = ui::Row::create(
                           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                            .children = {ui::Expanded::create(
                                             {.flex = 5,
                                              .child = ui::Column::create(
                                                  {.children = {headline, gap(16),
                                                                ui::ConstrainedBox::create(
                                                                    {.constraints = ui::BoxConstraints{.maxWidth = 380}, .child = card})}})}),
                                         ui::SizedBox::create({.width = 24}),
                                         ui::Expanded::create({.flex = 6, .child = actions})}})})});
           }
           // The narrow layout puts the same parts in one column of at most 520 pixels, with the
           // card centred between headline and actions.
           return ui::Align::create(
               {.alignment = ui::Alignment::topCenter,
                .child = ui::ConstrainedBox::create(
                    {.constraints = ui::BoxConstraints{.maxWidth = 520},
                     .child = ui::Column::create(
                         {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                          .children = {headline, gap(16),
                                       ui::Center::create({.child = ui::ConstrainedBox::create(
                                                               {.constraints = ui::BoxConstraints{.maxWidth = 340}, .child = card})}),
                                       gap(16), actions}})})});
         }});
    // The page is the bottom layer of a stack. The toast goes in a layer above it, so showing or
    // hiding a message does not move the content.
    ui::WidgetList layers = {ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {KorvelAppBar::create(
                          {.automaticallyImplyLeading = false,
                           .leading = PrimaryIconButton::create({.icon = ui::Icons::arrowBack,
                                                                 .onPressed = [weak] {
                                                                   if (auto me = weak.lock(); me && me->mounted()) {
                                                                     ui::Navigator::of(me->context()).maybePop();
                                                                   }
                                                                 }}),
                           .title = AppBarTitleText::create(
                               {.text = t.tr(_gift.isShareable() ? "gift_ready_title" : "gift_details_title")})}),
                      ui::Expanded::create({.child = ui::RefreshIndicator::create(
                                                {.onRefresh = [weak]() -> async::Future<void> { return _refresh(weak).future(); },
                                                 .child = ui::SingleChildScrollView::create(
                                                     {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 32), .child = body})})})}})};
    // Pushed after the page layer because later children of a stack are painted on top.
    if (_toast) {
      layers.push_back(ui::Positioned::create(
          {.left = 24,
           .right = 24,
           .bottom = 32,
           .child = ui::Center::create(
               {.child = ui::Container::create(
                    {.key = key(GiftReadyPage::kToastKey),
                     .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
                     .decoration = ui::BoxDecoration{.color = ui::Color(0xF01B2640), .borderRadius = ui::BorderRadius::circular(14)},
                     .child = styledText(*_toast, KorvelPalette::white, 14, ui::FontWeight::w500, ui::TextAlign::center)})})}));
    }
    return PrimaryBackground::create({.key = key(GiftReadyPage::kPageKey), .child = ui::Stack::create({.children = std::move(layers)})});
  }

  // ---- what the page shows ----

  static ui::WidgetPtr cardOf(const Gift& gift) {
    // Static so that the layout builder can call it without holding the state. A canceled gift is
    // drawn as unpaid just like one awaiting payment.
    return GiftCardView::create({.months = gift.termMonths,
                                 .lang = gift.lang,
                                 .design = gift.design,
                                 .recipientName = gift.recipientName,
                                 .message = gift.message,
                                 .senderName = gift.senderName,
                                 .animate = true,
                                 .unpaid = gift.status == "pending_payment" || gift.status == "canceled"});
  }

  // One sentence for the status. Activated and expired gifts need values filled in; other statuses
  // use the plain text that the status look names. The headline and the note in the actions both
  // use it, so they agree.
  std::string statusLine(const Localizations& t) const {
    if (_gift.status == "activated") {
      // An empty masked recipient is shown as a dash, so the sentence does not end up with a hole
      // where the name belongs.
      return t.tr("gift_status_activated_line",
                  {{"who", _gift.recipientMasked.empty() ? "\u2014" : _gift.recipientMasked}, {"date", dateText(t, _gift.activatedAt)}});
    }
    if (_gift.status == "expired") return t.tr("gift_status_expired_line", {{"date", dateText(t, _gift.expiresAt)}});
    return t.tr(giftStatusLook(_gift.status).key);
  }

  ui::WidgetPtr headlineView(const Localizations& t) {
    const std::string term = planDurationLabel(t, _gift.termMonths);
    ui::WidgetList lines;
    // The celebration needs both conditions: a page opened right after payment drops it once a
    // refresh shows that the gift can no longer be shared.
    if (_gift.isShareable() && widget().props.justPaid) {
      lines.push_back(ui::Center::create({.child = ui::Icon::create({.icon = GiftIcons::celebration, .size = 44, .color = KorvelPalette::warning})}));
      lines.push_back(gap(8));
    }
    if (_gift.isShareable()) {
      lines.push_back(styledText(t.tr(widget().props.justPaid ? "gift_ready_headline" : "gift_ready_headline_again"),
                           KorvelPalette::white, 22, ui::FontWeight::w700, ui::TextAlign::center));
      // Trimmed so that a name made only of spaces counts as no name and gets the sentence without
      // one.
      const std::string name(text::trimUnicodeSpace(_gift.recipientName));
      lines.push_back(gap(6));
      lines.push_back(styledText(name.empty() ? t.tr("gift_ready_sub", {{"term", term}})
                                        : t.tr("gift_ready_sub_named", {{"term", term}, {"name", name}}),
                           KorvelPalette::caption, 15, ui::FontWeight::w400, ui::TextAlign::center));
    } else {
      lines.push_back(styledText(term, KorvelPalette::white, 22, ui::FontWeight::w700, ui::TextAlign::center));
      lines.push_back(gap(6));
      lines.push_back(styledText(statusLine(t), KorvelPalette::caption, 15, ui::FontWeight::w400, ui::TextAlign::center));
    }
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(lines)});
  }

  // Chooses the actions from the gift's status: payment and deletion while unpaid, the code with
  // sharing and delivery while shareable, otherwise a note with the status. The local helpers
  // append to out, so the order of calls is the order on screen.
  ui::WidgetPtr actionsView(const Localizations& t) {
    Weak weak = self();
    // Wraps a static action into a button callback that first checks the page is still there. It
    // takes a plain function pointer, so the lambdas passed in must capture nothing and receive
    // the page through their argument.
    const auto act = [weak](void (*fn)(Weak)) {
      return [weak, fn] {
        if (auto me = weak.lock(); me && me->mounted()) fn(weak);
      };
    };
    ui::WidgetList out;
    // Adds nothing unless the gift is marked refundable. It is called from two branches, and the
    // spacing is inside so that an absent button leaves no gap.
    const auto refundButton = [&] {
      if (!_gift.refundable) return;
      out.push_back(gap(8));
      // While a backend action runs the button gets an empty callback; _refund() checks _busy
      // again, since a tap may arrive before the rebuild.
      out.push_back(GiftGhostButton::create({.key = key(GiftReadyPage::kRefundKey),
                                             .label = t.tr("gift_refund_button"),
                                             .onPressed = _busy ? std::function<void()>() : act([](Weak w) { _refund(w).ignore(); })}));
    };
    const auto recurring = [&] {
      if (!_gift.recurring) return;
      out.push_back(gap(12));
      out.push_back(GiftRecurringPanel::create({.gift = _gift,
                                                .onChanged = [weak](Gift changed) {
                                                  // The panel makes its own changes and reports the
                                                  // resulting gift here, so the rest of the page is
                                                  // redrawn from the same data.
                                                  if (auto me = weak.lock(); me && me->mounted()) {
                                                    me->setState([&] { me->_gift = std::move(changed); });
                                                  }
                                                },
                                                .onMessage = [weak](std::string message) {
                                                  if (auto me = weak.lock(); me && me->mounted()) me->say(std::move(message));
                                                }}));
    };
    if (_gift.status == "pending_payment") {
      out.push_back(GiftNote::create({.text = t.tr("gift_unpaid_hint"), .icon = ui::Icons::info, .color = gift_colors::amber}));
      out.push_back(gap(12));
      // This button is told about a running action through its busy property and keeps its
      // callback, unlike the delete button below, which loses it.
      out.push_back(GiftPrimaryButton::create({.key = key(GiftReadyPage::kPayKey),
                                               .label = t.tr("gift_pay_button"),
                                               .onPressed = act([](Weak w) { _resumePayment(w); }),
                                               .icon = AppIcons::lock,
                                               .busy = _busy}));
      out.push_back(GiftGhostButton::create({.key = key(GiftReadyPage::kDeleteKey),
                                             .label = t.tr("gift_delete_button"),
                                             .onPressed = _busy ? std::function<void()>() : act([](Weak w) { _deleteUnpaid(w).ignore(); }),
                                             .color = gift_colors::red}));
    } else if (_gift.isShareable()) {
      out.push_back(codeBox(t));
      recurring();
      out.push_back(gap(12));
      out.push_back(GiftSection::create({.title = t.tr("gift_send_title"), .child = shareGrid(t)}));
      out.push_back(gap(12));
      out.push_back(deliveryBox(t));
      out.push_back(gap(12));
      out.push_back(styledText(t.tr("gift_ready_note", {{"date", dateText(t, _gift.expiresAt)}}), KorvelPalette::muted, 13));
      refundButton();
    } else {
      // Reached by statuses that are neither awaiting payment nor shareable. Recurring and refund
      // parts can still appear, as they depend on the gift's own flags and not on the status.
      const GiftStatusLook look = giftStatusLook(_gift.status);
      out.push_back(GiftNote::create({.text = statusLine(t), .icon = ui::Icons::info, .color = look.color}));
      recurring();
      refundButton();
    }
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(out)});
  }

  ui::WidgetPtr codeBox(const Localizations& t) {
    Weak weak = self();
    // The row and the code text are fixed left to right, so the code keeps its reading order and
    // the copy button stays on its right in right-to-left languages too.
    return GiftSection::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {styledText(t.tr("gift_code_label"), KorvelPalette::caption, 13),
                           gap(6),
                           ui::Row::create(
                               {.textDirection = ui::TextDirection::ltr,
                                .children = {ui::Expanded::create(
                                                 {.child = ui::Text::create({.key = key(GiftReadyPage::kCodeKey),
                                                                             .data = GiftCode::format(_gift.code),
                                                                             .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                                                    .fontSize = 22,
                                                                                                    .fontWeight = ui::FontWeight::w700,
                                                                                                    .letterSpacing = 1.5},
                                                                             .textDirection = ui::TextDirection::ltr})}),
                                             ui::IconButton::create({.key = key(GiftReadyPage::kCodeCopyKey),
                                                                     .icon = AppIcons::contentCopy,
                                                                     .onPressed = [weak] { _share(weak, GiftShareChannel::copyCode).ignore(); },
                                                                     .color = KorvelPalette::white,
                                                                     .tooltip = t.tr("gift_ch_copy_code")})}})}})});
  }

  // Lays the share channels out as equal tiles in a wrap whose row length depends on the available
  // width.
  ui::WidgetPtr shareGrid(const Localizations& t) {
    Weak weak = self();
    std::vector<GiftShareTile> tiles = giftShareTiles();
    std::vector<std::pair<std::string, GiftShareTile>> labelled;
    // Labels are translated here, while t is at hand; the builder below runs later and captures
    // only finished strings. Labels that are not keys are shown as they are.
    for (const GiftShareTile& tile : tiles) labelled.emplace_back(tile.labelIsKey ? t.tr(tile.label) : tile.label, tile);
    return ui::LayoutBuilder::create({.builder = [weak, labelled](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
      const int perRow = c.maxWidth >= 520 ? 5 : 4;
      // Takes the gaps off before dividing, so a row fills the width exactly. At 520 pixels: (520
      // - 4 * 8) / 5 = 97.6 per tile. At 360 pixels: (360 - 3 * 8) / 4 = 84.
      const double width = (c.maxWidth - (perRow - 1) * 8) / perRow;
      ui::WidgetList items;
      for (const auto& [label, tile] : labelled) {
        // Copied out of the loop's tile so that the tap callback captures a plain value that
        // outlives the loop.
        const GiftShareChannel channel = tile.channel;
        items.push_back(ui::GestureDetector::create(
            {.key = key(GiftReadyPage::shareKey(giftShareWire(channel))),
             .onTap = [weak, channel] { _share(weak, channel).ignore(); },
             .child = ui::SizedBox::create(
                 {.width = width,
                  .child = ui::Column::create(
                      {.children = {ui::Container::create({.decoration = ui::BoxDecoration{.color = tile.color, .shape = ui::BoxShape::circle},
                                                           .width = 48,
                                                           .height = 48,
                                                           .child = ui::Center::create({.child = ui::Icon::create(
                                                                                            {.icon = tile.icon, .size = 22, .color = KorvelPalette::white})})}),
                                    gap(6),
                                    ui::Text::create({.data = label,
                                                      .style = ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 12},
                                                      .textAlign = ui::TextAlign::center,
                                                      .maxLines = 2,
                                                      .overflow = ui::TextOverflow::ellipsis})}})})}));
      }
      return ui::Wrap::create({.spacing = 8, .runSpacing = 12, .children = std::move(items)});
    }});
  }

  // Turns the delivery's status into one line and one button. The button either cancels a
  // scheduled delivery or opens the dialog, which serves for a first sending and a repeated one
  // alike.
  ui::WidgetPtr deliveryBox(const Localizations& t) {
    Weak weak = self();
    const std::optional<GiftDelivery>& d = _gift.delivery;
    // No delivery gives an empty status, which falls through to the last branch. The other
    // branches can therefore read d without testing it again.
    const std::string status = d ? d->status : "";
    std::string line;
    const char* button = "gift_delivery_send";
    bool cancels = false;
    // Scheduled without a time means it goes out soon. This has to come before the general
    // scheduled case, which would otherwise print an empty date.
    if (status == "scheduled" && !d->sendAt) {
      line = t.tr("gift_delivery_line_soon", {{"email", d->email}});
      button = "gift_delivery_cancel";
      cancels = true;
    } else if (status == "scheduled") {
      // The only line that shows the time of day as well, since the user chose it; a sent delivery
      // shows just the date.
      line = t.tr("gift_delivery_line_scheduled", {{"email", d->email}, {"date", dateText(t, d->sendAt, true)}});
      button = "gift_delivery_cancel";
      cancels = true;
    } else if (status == "sent") {
      line = t.tr("gift_delivery_line_sent", {{"email", d->email}, {"date", dateText(t, d->sentAt)}});
      button = "gift_delivery_resend";
    } else if (status == "failed") {
      line = t.tr("gift_delivery_line_failed", {{"email", d->email}});
      button = "gift_delivery_resend";
    } else {
      line = t.tr("gift_delivery_line_none");
    }
    std::function<void()> press;
    // While an action runs, press stays empty, and that empty callback is passed to the button.
    if (!_busy) {
      // The same flag picks the callback here and the button's key below, so a button keyed for
      // cancelling always cancels.
      press = cancels ? std::function<void()>([weak] { _cancelDelivery(weak).ignore(); })
                      : std::function<void()>([weak] { _scheduleDelivery(weak).ignore(); });
    }
    return GiftSection::create(
        {.child = ui::Row::create(
             {.children = {ui::Icon::create({.icon = GiftIcons::mail, .size = 22, .color = KorvelPalette::white}),
                           ui::SizedBox::create({.width = 10}),
                           ui::Expanded::create({.child = styledText(line, KorvelPalette::white, 14, ui::FontWeight::w400,
                                                               ui::TextAlign::start, key(GiftReadyPage::kDeliveryLineKey))}),
                           ui::TextButton::create({.key = key(cancels ? GiftReadyPage::kDeliveryCancelKey : GiftReadyPage::kDeliveryScheduleKey),
                                                   .onPressed = press,
                                                   .child = ui::Text::create({.data = t.tr(button)})})}})});
  }

  // ---- actions ----

  std::shared_ptr<GiftReadyPageState> self() { return std::static_pointer_cast<GiftReadyPageState>(shared_from_this()); }

  // Shows one message at a time; a new one replaces the old and gets its full time on screen. It
  // calls setState, so callers must make sure the page is mounted.
  void say(std::string message) {
    // Without this, a message shown two seconds after another would lose its text when the first
    // timer fires, after one second instead of three.
    _toastTimer.cancel();
    setState([&] { _toast = std::move(message); });
    Weak weak = self();
    _toastTimer = async::Timer(GiftReadyPage::toastFor, [weak] {
      if (auto me = weak.lock(); me && me->mounted()) me->setState([&] { me->_toast.reset(); });
    });
  }

  // Fetches the gift again for the pull-to-refresh gesture. A failure leaves the shown gift as it
  // was and says nothing.
  static Task<> _refresh(Weak weak) {
    auto me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // Only the id is needed across the wait, so it is copied and the strong pointer dropped; the
    // request does not keep a closed page alive.
    const std::int64_t id = me->_gift.id;
    me.reset();
    DataOrFailure<Gift> fresh = co_await GiftApi::get(id);
    me = weak.lock();
    if (me && me->mounted() && fresh.isSuccess()) me->setState([&] { me->_gift = *fresh.data(); });
  }

  // Ends one backend action on the gift: busy cleared, the returned gift taken, the outcome
  // said (the success toast, when given, or the failure's text).
  void finishCall(const DataOrFailure<Gift>& done, std::optional<std::string> successToast) {
    const Localizations& t = ui::Localizations::of(context());
    // One setState clears busy and takes the new gift, so no frame shows the old gift with its
    // buttons enabled again. On failure the old gift stays, and the user can try again.
    setState([&] {
      _busy = false;
      if (done.isSuccess()) _gift = *done.data();
    });
    if (!done.isSuccess()) {
      say(giftErrorText(t, done.code(), done.message()));
    } else if (successToast) {
      // The argument is a text key, translated here; with none given, success is left to show
      // through the redrawn gift.
      say(t.tr(*successToast));
    }
  }

  // Runs one backend action on the gift; the result is applied while the page is shown.
  static Task<> _busyCall(Weak weak, Task<DataOrFailure<Gift>> call, std::optional<std::string> successToast) {
    DataOrFailure<Gift> done = co_await call;
    // If the page was closed meanwhile, the result is dropped: there is no busy flag to clear and
    // nowhere to show a message. The callers set _busy before coming here.
    if (auto me = weak.lock(); me && me->mounted()) me->finishCall(done, std::move(successToast));
  }

  // Asks for address and time, then sends the request. It handles the first schedule and the
  // resend, the latter with the dialog filled in from the last delivery.
  static Task<> _scheduleDelivery(Weak weak) {
    auto me = weak.lock();
    if (!me || !me->mounted() || me->_busy) co_return;
    // A reference into the state's gift, so it is used only before me.reset(); the dialog call
    // below receives its values.
    const std::optional<GiftDelivery>& d = me->_gift.delivery;
    async::Future<std::optional<GiftDeliveryChoice>> asking =
        showGiftDeliveryDialog(me->context(), d ? d->email : "", d ? d->copyToMe : false);
    me.reset();
    const std::optional<GiftDeliveryChoice> choice = co_await asking;
    me = weak.lock();
    // A cancelled dialog ends here, before _busy is set, so there is nothing to undo.
    if (!choice || !me || !me->mounted()) co_return;
    me->setState([&] { me->_busy = true; });
    // Copied after the dialog closes, not before, because a refresh may have replaced the gift
    // while it was open.
    const Gift gift = me->_gift;
    me.reset();
    Task<DataOrFailure<Gift>> sending = GiftApi::scheduleDelivery(
        {.giftId = gift.id, .copyToMe = choice->copyToMe, .email = choice->email, .lang = gift.lang, .sendAt = choice->at});
    DataOrFailure<Gift> sent = co_await sending;
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    AppActionEvents::send("gift_email_schedule_submitted", {{"gift_id", gift.id}, {"scheduled", choice->at.has_value()}});
    // Success takes the returned gift, whose delivery then decides what deliveryBox() shows;
    // failure shows the error's text instead of this toast.
    me->finishCall(sent, "gift_delivery_saved");
  }

  // Cancels a scheduled delivery without asking first.
  static Task<> _cancelDelivery(Weak weak) {
    auto me = weak.lock();
    if (!me || !me->mounted() || me->_busy) co_return;
    me->setState([&] { me->_busy = true; });
    const std::int64_t id = me->_gift.id;
    me.reset();
    // No success toast is given: the delivery line is redrawn from the returned gift. A failure is
    // still reported.
    co_await _busyCall(weak, GiftApi::cancelDelivery(id), std::nullopt);
  }

  // Asks for confirmation, then requests the refund. The dialog comes before _busy is set, so
  // declining leaves the page untouched.
  static Task<> _refund(Weak weak) {
    auto me = weak.lock();
    if (!me || !me->mounted() || me->_busy) co_return;
    const Localizations& t = ui::Localizations::of(me->context());
    async::Future<std::optional<bool>> asking = showAppConfirmDialog(
        me->context(), {.title = t.tr("gift_refund_title"),
                        .message = t.tr("gift_refund_body"),
                        .confirmText = t.tr("gift_refund_confirm"),
                        .confirmKey = key(GiftReadyPage::kRefundConfirmKey)});
    me.reset();
    const std::optional<bool> confirmed = co_await asking;
    me = weak.lock();
    // The answer is optional, so a dismissed dialog, which gives none, counts as a refusal just
    // like false.
    if (confirmed != true || !me || !me->mounted()) co_return;
    AppActionEvents::send("gift_refund_request_submitted", {{"gift_id", me->_gift.id}});
    me->setState([&] { me->_busy = true; });
    const std::int64_t id = me->_gift.id;
    me.reset();
    co_await _busyCall(weak, GiftApi::requestRefund(id), "gift_refund_requested");
  }

  // Deletes an unpaid gift and leaves the page on success. It does not go through _busyCall,
  // because success here closes the page instead of showing an updated gift.
  static Task<> _deleteUnpaid(Weak weak) {
    auto me = weak.lock();
    if (!me || !me->mounted() || me->_busy) co_return;
    async::Future<bool> asking = confirmGiftDelete(me->context());
    me.reset();
    const bool confirmed = co_await asking;
    me = weak.lock();
    if (!confirmed || !me || !me->mounted()) co_return;
    me->setState([&] { me->_busy = true; });
    // Held as a shared pointer, not a reference, because the error text is looked up after the
    // backend answers and the page may be gone by then.
    std::shared_ptr<const Localizations> texts = ui::Localizations::maybeOf(me->context());
    const Gift gift = me->_gift;
    me.reset();
    const std::optional<std::string> problem = co_await deleteUnpaidGift(texts, gift, "gift_page");
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // Cleared for both outcomes: after a failure the user has to be able to press the buttons
    // again.
    me->setState([&] { me->_busy = false; });
    if (!problem) {
      // The value true tells whoever opened the page that the gift was deleted; the back button
      // pops without it.
      ui::Navigator::of(me->context()).pop(std::any(true));
      co_return;
    }
    me->say(*problem);
  }

  // Returns to the purchase page with this gift to resume its payment. Nothing is awaited, so the
  // strong pointer can be held throughout.
  static void _resumePayment(Weak weak) {
    auto me = weak.lock();
    if (!me || !me->mounted()) return;
    AppActionEvents::send("gift_resume_payment_clicked", {{"gift_id", me->_gift.id}, {"place", "gift_page"}});
    // Replaces this page instead of stacking on it, so going back from the purchase does not land
    // on a page with the old status.
    ui::Navigator::of(me->context())
        .pushReplacement(MyNavigator::rightRoute(GiftPurchasePage::kRouteName,
                                                 GiftPurchasePage::create(GiftPurchasePage::resuming(me->_gift))))
        .ignore();
  }

  // ---- handing the gift over ----

  static Task<> _share(Weak weak, GiftShareChannel channel) {
    // Lets one hand-over run at a time; a second tap on a tile or on the copy button is dropped
    // while the first still waits. The work itself is in _shareOnce(), which leaves the flag to
    // this wrapper.
    auto me = weak.lock();
    if (!me || !me->mounted() || me->_sharing) co_return;
    // Set without setState because build() does not read it. It is separate from _busy, so sharing
    // leaves the other buttons enabled.
    me->_sharing = true;
    me.reset();
    try {
      co_await _shareOnce(weak, channel);
    } catch (...) {
      // Cleared on the error path as well, or one failure would block sharing for as long as the
      // page lives. mounted() is not checked, since only a plain field is written.
      if (auto page = weak.lock()) page->_sharing = false;
      throw;
    }
    if (auto page = weak.lock()) page->_sharing = false;
  }

  // Resolves the link, confirms the gift is still the same, records the share and then does what
  // the channel needs. Its early returns can be plain because _share() clears the flag after each
  // of them.
  static Task<> _shareOnce(Weak weak, GiftShareChannel channel) {
    auto me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // The account scope and the gift are captured before the wait to be compared afterwards. If a
    // refresh turns the gift to "activated" while the link resolves, the statuses differ and
    // nothing is copied or opened.
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    const Gift gift = me->_gift;
    me.reset();
    const std::string link = co_await KorvelOutboundLinks::resolveText(gift.link);
    me = weak.lock();
    // A refresh, an action or another account meanwhile: the hand-over is off, silently.
    if (!me || !me->mounted() || !scope.isCurrent() || me->_gift.id != gift.id || me->_gift.code != gift.code ||
        me->_gift.status != gift.status) {
      co_return;
    }
    const std::string wire(giftShareWire(channel));
    AppActionEvents::send("gift_share_clicked", {{"gift_id", gift.id}, {"channel", wire}});
    // Not awaited: the hand-over does not depend on the backend noting it, and a failure there is
    // not shown.
    GiftApi::markShared(gift.id, wire).ignore();
    const Localizations& t = ui::Localizations::of(me->context());
    // Both the backend's text and the translated fallback carry the gift's original link, so one
    // replacement at the end puts the resolved link into either.
    const std::string shareText = giftReplaceAll(
        giftBackendShareText(gift, t.languageCode())
            .value_or(t.tr("gift_share_text", {{"term", planDurationLabel(t, gift.termMonths)}, {"link", gift.link}})),
        gift.link, link);
    // These channels finish inside the app and return; the others fall out of the switch and are
    // opened through an address.
    switch (channel) {
      case GiftShareChannel::qr:
        me->showQr(link, gift);
        co_return;
      case GiftShareChannel::system:
        // No share sheet is reachable on this platform: the text goes to the clipboard.
        me->copy(shareText, "gift_toast_text_copied");
        co_return;
      case GiftShareChannel::copyCode:
        me->copy(GiftCode::format(gift.code), "gift_toast_code_copied");
        co_return;
      case GiftShareChannel::copyLink:
        me->copy(link, "gift_toast_link_copied");
        co_return;
      case GiftShareChannel::signal:
        me->copy(shareText, "gift_toast_paste_signal");
        co_return;
      default:
        break;
    }
    // Channels without an address end here. For the rest, the address is built from the resolved
    // link, the subject and the full text.
    const std::optional<std::string> uri = giftShareUri(channel, link, t.tr("gift_share_subject"), shareText);
    if (!uri) co_return;
    // Released because control now passes to another app, and the launch may finish long after
    // this page is closed.
    me.reset();
    bool opened = false;
    try {
      // An exception is treated like a refusal to open, so both lead to the same fallback below.
      opened = co_await launchUrl(*uri, LaunchMode::externalApplication);
    } catch (const std::exception&) {
      opened = false;
    }
    me = weak.lock();
    // If nothing opened, the text goes to the clipboard so the user can still paste it by hand.
    if (!opened && me && me->mounted()) me->copy(shareText, "gift_toast_text_copied");
  }

  // Puts the value on the clipboard and confirms it with a toast; toastKey is a text key, not the
  // message itself. Requires a mounted page, since it reads context() first.
  void copy(const std::string& value, const char* toastKey) {
    ui::clipboardOf(ui::WidgetsBinding::of(context())).setText(value);
    if (mounted()) say(ui::Localizations::of(context()).tr(toastKey));
  }

  // Shows the link as a QR code in a bottom sheet, with the formatted code beneath it for typing
  // in.
  void showQr(const std::string& link, const Gift& gift) {
    AppActionEvents::send("gift_qr_shown", {{"gift_id", gift.id}});
    // Texts are looked up before the sheet opens and captured by value, so its builder can run
    // again without reaching back into this page.
    const std::string title = ui::Localizations::of(context()).tr("gift_qr_title");
    const std::string hint = ui::Localizations::of(context()).tr("gift_qr_hint");
    const std::string code = GiftCode::format(gift.code);
    ui::showModalBottomSheet(
        context(), {.builder = [link, title, hint, code](ui::BuildContext&) -> ui::WidgetPtr {
                      return ui::Padding::create(
                          {.padding = ui::EdgeInsets::fromLTRB(24, 20, 24, 28),
                           .child = ui::Column::create(
                               {.mainAxisSize = ui::MainAxisSize::min,
                                .children = {styledText(title, ui::Color(0xFF0A1225), 18, ui::FontWeight::w700, ui::TextAlign::center),
                                             gap(6),
                                             styledText(hint, ui::Color(0xFF3A4766), 14, ui::FontWeight::w400, ui::TextAlign::center),
                                             gap(16),
                                             QrCodeView::create({.key = key(GiftReadyPage::kQrKey), .data = link, .size = 220}),
                                             gap(12),
                                             ui::Text::create({.data = code,
                                                               .style = ui::TextStyle{.color = ui::Color(0xFF0A1225),
                                                                                      .fontSize = 18,
                                                                                      .fontWeight = ui::FontWeight::w700},
                                                               .textDirection = ui::TextDirection::ltr})}})});
                    },
                    .isScrollControlled = true})
        .ignore();
  }

  Gift _gift;
  // The message on screen; none means no toast layer is built.
  std::optional<std::string> _toast;
  async::Timer _toastTimer;
  // True while a backend action on the gift runs. It is changed inside setState because the
  // buttons are drawn from it.
  bool _busy = false;
  bool _sharing = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> GiftReadyPage::createState() const { return std::make_shared<GiftReadyPageState>(); }

}  // namespace korvel::app
