/*
 * Shows the gift hub: a hero for buying a gift or a reason why buying is off, a box for redeeming
 * a code and, with an access token present, the list of the account's gifts. What the page shows
 * about access and gifts comes from _load, which asks for both, stores the answers in the page
 * state and lets build draw them. Buying, opening, paying and deleting each end in another _load,
 * so the list follows what happened on the page that was opened. An account change clears the
 * state and loads afresh, and answers that belong to an older load or account are dropped.
 */
#include "app/pages/gifts/gifts_page.h"

#include <any>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/features/gifts/access/gift_purchase_access.h"
#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/card/gift_card_view.h"
#include "app/services/gifts/gift_code.h"
#include "app/features/gifts/ui/gift_status_look.h"
#include "app/pages/gifts/gift_redeem_page.h"
#include "app/pages/gifts/purchase/gift_purchase_page.h"
#include "app/pages/gifts/ready/gift_pending_actions.h"
#include "app/pages/gifts/gift_ready_page.h"
#include "app/pages/gifts/recurring/gift_recurring_panel.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_revision.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/styled_text.h"
#include "app/widgets/texts.h"
#include "lib/text/trim.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/l10n/date_skeleton.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using async::Task;
using Localizations = toolkit::l10n::Localizations;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The asynchronous actions are static coroutines that take a weak pointer by value, because a
// member coroutine would keep just a raw this pointer, which dangles once the page is gone. They
// follow one pattern: lock, check mounted, read what is needed, reset the strong pointer before
// co_await, then lock and check again. Keep that reset when adding a step, or a slow request or an
// open page holds this state in memory until it ends.
class GiftsPageState final : public ui::State<GiftsPage> {
 public:
  using Weak = std::weak_ptr<GiftsPageState>;

  // The listener holds a weak pointer since accountRevision is reached through a static call and
  // can outlive this page. It is registered before the first load starts, so a change of account
  // during that load is noticed.
  void initState() override {
    Weak weak = self();
    _revisionListener = MyAPI::accountRevision().addListener([weak] {
      if (auto me = weak.lock(); me && me->mounted()) me->accountChanged();
    });
    _load(weak).ignore();
  }
  void dispose() override {
    // Uses the id stored by initState, so that field must not be overwritten while the listener is
    // registered.
    MyAPI::accountRevision().removeListener(_revisionListener);
    _code->dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Localizations& t = ui::Localizations::of(context);
    Weak weak = self();
    ui::WidgetPtr body;
    // While loading, none of the sections exist, so nothing can be tapped on the basis of an old
    // access answer. A half-typed code survives the spinner because its controller belongs to the
    // state and not to the text field.
    if (_loading) {
      body = ui::Center::create({.child = PrimaryLoading::create({.side = 30})});
    } else {
      ui::WidgetList sections;
      // The two are alternatives: either the buy button is offered or the reason it is missing.
      // The boxes below do not depend on this answer, so a code can be redeemed even where buying
      // is off.
      sections.push_back(_access.allowed ? buyHero(t) : availability(t));
      sections.push_back(gap(16));
      sections.push_back(redeemBox(t));
      // The token is read at build time, so after signing out the section disappears even if
      // _gifts or _listError still holds something.
      if (MyAPI::hasAccessToken()) {
        sections.push_back(gap(16));
        sections.push_back(myGifts(t));
      }
      // The column is built once here and captured by the layout builder below, which then decides
      // just its width when the constraints change.
      ui::WidgetPtr column = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(sections)});
      // The indicator gets the future of the load itself, so it can tell when the refresh is over.
      // _loading stays as it is, so the current sections remain visible during a pull to refresh.
      body = ui::RefreshIndicator::create(
          {.onRefresh = [weak]() -> async::Future<void> { return _load(weak).future(); },
           .child = ui::LayoutBuilder::create({.builder = [column](ui::BuildContext&, const ui::BoxConstraints& c) -> ui::WidgetPtr {
             // This caps the content and does not stretch it: on a layout narrower than the cap,
             // the incoming constraint still wins. At or above kWideLayout the cap is 880, below
             // it 560.
             const double maxWidth = c.maxWidth >= GiftsPage::kWideLayout ? 880 : 560;
             return ui::SingleChildScrollView::create(
                 {.padding = ui::EdgeInsets::fromLTRB(20, 4, 20, 32),
                  .child = ui::Align::create(
                      {.alignment = ui::Alignment::topCenter,
                       .child = ui::ConstrainedBox::create({.constraints = ui::BoxConstraints{.maxWidth = maxWidth}, .child = column})})});
           }})});
    }
    // The app bar sits outside the loading switch, so the back button works while a load is still
    // running.
    return PrimaryBackground::create(
        {.key = key(GiftsPage::kPageKey),
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.automaticallyImplyLeading = false,
                                                 .leading = PrimaryIconButton::create({.icon = ui::Icons::arrowBack,
                                                                                       .onPressed = [weak] {
                                                                                         if (auto me = weak.lock(); me && me->mounted()) {
                                                                                           ui::Navigator::of(me->context()).maybePop();
                                                                                         }
                                                                                       }}),
                                                 .title = AppBarTitleText::create({.text = t.tr("gift_hub_title")})}),
                           ui::Expanded::create({.child = std::move(body)})}})});
  }

 private:
  // The cast is valid because createState makes exactly this type. It relies on a shared owner, so
  // it cannot be used in a constructor or a field initialiser; initState is the earliest place
  // that calls it here.
  std::shared_ptr<GiftsPageState> self() { return std::static_pointer_cast<GiftsPageState>(shared_from_this()); }

  // The card is a fixed three-month sample in the page's language, not a gift from the list. The
  // button goes to _buy, which checks sign-in and access again instead of relying on the answer
  // this hero was drawn from.
  ui::WidgetPtr buyHero(const Localizations& t) {
    Weak weak = self();
    ui::WidgetPtr card = GiftCardView::create({.months = 3, .lang = t.languageCode(), .design = "jelly", .animate = true, .preview = true});
    ui::WidgetPtr words = ui::Column::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {styledText(t.tr("gift_hero_title"), KorvelPalette::white, 20, ui::FontWeight::w700, ui::TextAlign::center),
                      gap(6),
                      styledText(t.tr("gift_hero_body"), KorvelPalette::caption, 14, ui::FontWeight::w400, ui::TextAlign::center),
                      gap(14),
                      GiftPrimaryButton::create({.key = key(GiftsPage::kBuyKey),
                                                 .label = t.tr("gift_buy_button"),
                                                 .onPressed = [weak] { _buy(weak).ignore(); },
                                                 .icon = AppIcons::cardGiftcard})}});
    return GiftSection::create(
        {.child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {ui::Center::create({.child = ui::ConstrainedBox::create(
                                                   {.constraints = ui::BoxConstraints{.maxWidth = 220}, .child = card})}),
                           gap(16), words}})});
  }

  ui::WidgetPtr availability(const Localizations& t) {
    Weak weak = self();
    // The last branch is the fallback: a value other than channelRestricted or disabled gets the
    // catalogue text. The retry button below tests for catalogUnavailable itself, so such another
    // value would show the text without the button.
    const char* why = _access.availability == GiftPurchaseAvailability::channelRestricted ? "gift_buy_channel_unavailable"
                      : _access.availability == GiftPurchaseAvailability::disabled       ? "gift_buy_disabled"
                                                                                         : "gift_buy_catalog_unavailable";
    ui::WidgetList lines = {styledText(t.tr(why), KorvelPalette::caption, 14)};
    // Retry is offered for a missing catalogue alone; with the channel restricted or buying
    // disabled, the section has just its text.
    if (_access.availability == GiftPurchaseAvailability::catalogUnavailable) {
      lines.push_back(gap(8));
      lines.push_back(ui::TextButton::create({.key = key(GiftsPage::kRetryKey),
                                              .onPressed = [weak] {
                                                auto me = weak.lock();
                                                if (!me || !me->mounted()) return;
                                                // Showing the spinner first removes the retry
                                                // button, so a second tap cannot start a parallel
                                                // load from it.
                                                me->setState([&] { me->_loading = true; });
                                                _load(weak).ignore();
                                              },
                                              .child = ui::Text::create({.data = t.tr("gift_retry")})}));
    }
    return GiftSection::create(
        {.key = key(GiftsPage::kAvailabilityKey),
         .title = t.tr("gift_buy_button"),
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(lines)})});
  }

  // Submitting from the keyboard and pressing the button both end in openCode, so the check and
  // the navigation exist once. The error under the field is _codeError, which changes when
  // openCode runs and not while typing.
  ui::WidgetPtr redeemBox(const Localizations& t) {
    Weak weak = self();
    return GiftSection::create(
        {.title = t.tr("gift_redeem_box_title"),
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {styledText(t.tr("gift_redeem_box_hint"), KorvelPalette::caption, 14),
                           gap(10),
                           ui::Row::create(
                               {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                .children = {ui::Expanded::create(
                                                 {.child = ui::TextField::create(
                                                      {.key = key(GiftsPage::kCodeInputKey),
                                                       .controller = _code,
                                                       .decoration = {.labelText = t.tr("gift_code_label"),
                                                                      .hintText = "XXXX-XXXX-XXXX-XXXX",
                                                                      .errorText = _codeError},
                                                       .style = ui::TextStyle{.color = KorvelPalette::white, .letterSpacing = 1.5},
                                                       .onSubmitted = [weak](const std::string&) {
                                                         if (auto me = weak.lock(); me && me->mounted()) me->openCode();
                                                       }})}),
                                             ui::SizedBox::create({.width = 8}),
                                             ui::FilledButton::create({.key = key(GiftsPage::kCodeOpenKey),
                                                                       .onPressed = [weak] {
                                                                         if (auto me = weak.lock(); me && me->mounted()) me->openCode();
                                                                       },
                                                                       .child = ui::Text::create({.data = t.tr("gift_code_open")})})}})}})});
  }

  ui::WidgetPtr myGifts(const Localizations& t) {
    ui::WidgetList rows;
    // An error takes the place of the rows, even when _gifts still holds the result of an earlier
    // load. Testing it before empty() also keeps a failed first load from being shown as having no
    // gifts.
    if (_listError) {
      rows.push_back(styledText(*_listError, KorvelPalette::danger, 14, ui::FontWeight::w400, ui::TextAlign::start, key(GiftsPage::kListErrorKey)));
    } else if (_gifts.empty()) {
      rows.push_back(styledText(t.tr("gift_my_empty"), KorvelPalette::muted, 14));
    } else {
      for (const Gift& gift : _gifts) {
        // A separator goes before a row if something is already there, so none stands at the top
        // or the bottom. Three gifts give five entries: row, line, row, line, row.
        if (!rows.empty()) {
          rows.push_back(ui::Container::create({.color = ui::Color(0x22FFFFFF), .height = 1, .margin = ui::EdgeInsets::symmetric({.vertical = 8})}));
        }
        rows.push_back(giftRow(t, gift));
      }
    }
    return GiftSection::create(
        {.title = t.tr("gift_my_title"),
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
  }

  // The callbacks capture the gift by value. The parameter refers to an element of _gifts, and a
  // later load replaces that vector, which would leave a captured reference dangling.
  ui::WidgetPtr giftRow(const Localizations& t, const Gift& gift) {
    Weak weak = self();
    const std::string term = planDurationLabel(t, gift.termMonths);
    // Trimming decides which title is used: a name made of spaces alone becomes empty, and the row
    // then shows the plain term instead of a title with a blank name in it.
    const std::string name(text::trimUnicodeSpace(gift.recipientName));
    const GiftStatusLook look = giftStatusLook(gift.status);
    // The payment date is preferred, with the creation date for a gift that has none. With
    // neither, the row shows the status badge alone.
    const std::optional<time::WallTime> when = gift.paidAt ? gift.paidAt : gift.createdAt;
    // The badge uses one colour twice, at 16% opacity for the background and in full for the text,
    // so a new status needs a single colour in its look.
    ui::WidgetList status = {ui::Container::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 2}),
         .decoration = ui::BoxDecoration{.color = look.color.withOpacity(0.16), .borderRadius = ui::BorderRadius::circular(10)},
         .child = styledText(t.tr(look.key), look.color, 12, ui::FontWeight::w600)})};
    if (when) {
      status.push_back(ui::SizedBox::create({.width = 8}));
      status.push_back(styledText(toolkit::l10n::formatDateSkeleton(time::toMicroTime(*when), t.locale().toString(), "yMMMd"),
                            KorvelPalette::muted, 12));
    }
    ui::WidgetList info = {ui::Text::create({.data = name.empty() ? term : t.tr("gift_row_title", {{"term", term}, {"name", name}}),
                                             .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 15, .fontWeight = ui::FontWeight::w600},
                                             .maxLines = 1,
                                             .overflow = ui::TextOverflow::ellipsis}),
                           gap(4), ui::Row::create({.children = std::move(status)})};
    // A pending gift gets the pay and delete buttons further down instead of this panel, even if
    // it is marked recurring. The two conditions exclude each other, so a row has at most one of
    // these blocks.
    if (gift.recurring && !gift.isPending()) {
      info.push_back(gap(6));
      info.push_back(GiftRecurringPanel::create({.key = key("gift-row-recurring-" + std::to_string(gift.id)),
                                                 .gift = gift,
                                                 .onChanged = [weak](Gift changed) {
                                                   auto me = weak.lock();
                                                   if (!me || !me->mounted()) return;
                                                   me->setState([&] {
                                                     // The changed gift is matched by id and not by
                                                     // position, since a load may have reordered or
                                                     // replaced the list after this panel was built. If
                                                     // the id is no longer there, the list stays as it
                                                     // is.
                                                     for (Gift& g : me->_gifts) {
                                                       if (g.id == changed.id) g = changed;
                                                     }
                                                   });
                                                 },
                                                 .onMessage = [weak](std::string message) {
                                                   // Passing false leaves a message that is already on
                                                   // screen in place, whereas the page's own actions
                                                   // replace it.
                                                   if (auto me = weak.lock(); me && me->mounted()) me->say(message, false);
                                                 },
                                                 .compact = true}));
    }
    if (gift.isPending()) {
      // The flag is read during build, which is why _deleteGift changes _deleting inside setState:
      // the buttons then follow the start and the end of the request.
      const bool busy = _deleting.contains(gift.id);
      info.push_back(gap(8));
      info.push_back(GiftPendingRowActions::create({.giftId = gift.id,
                                                    .onPay = [weak, gift] { _payGift(weak, gift).ignore(); },
                                                    .onDelete = [weak, gift] { _deleteGift(weak, gift).ignore(); },
                                                    .busy = busy}));
    }
    return ui::GestureDetector::create(
        {.key = key(GiftsPage::rowKey(gift.id)),
         .onTap = [weak, gift] { _openGift(weak, gift).ignore(); },
         .child = ui::Row::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {ui::SizedBox::create({.width = 56,
                                                 .child = GiftCardView::create(
                                                     {.months = gift.termMonths, .lang = gift.lang, .design = gift.design, .thumbnail = true})}),
                           ui::SizedBox::create({.width = 12}),
                           ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                              .children = std::move(info)})}),
                           ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 22, .color = KorvelPalette::muted})}})});
  }

  // ---- actions ----

  void accountChanged() {
    // The gifts and the access answer go before the new load starts, so the previous account's
    // rows are not drawn for the next one. A load still in flight is discarded by the checks in
    // _load and cannot bring them back.
    setState([&] {
      _gifts.clear();
      _access = GiftPurchaseCheck{};
      _loading = true;
    });
    _load(self()).ignore();
  }

  // Does nothing where no messenger is found above this page. With replace set, the current
  // message is hidden first, so the new one does not wait behind it.
  void say(const std::string& message, bool replace = true) {
    ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
    if (!messenger) return;
    if (replace) messenger->hideCurrentSnackBar();
    messenger->showSnackBar({.content = ui::Text::create({.data = message})}).ignore();
  }

  void openCode() {
    // The normalised code is what travels on, not the raw text of the field. Text that cannot be
    // normalised, which leaves the optional empty, stops here with an error under the field and no
    // navigation.
    const std::optional<std::string> code = GiftCode::normalize(_code->text());
    if (!code) {
      setState([&] { _codeError = ui::Localizations::of(context()).tr("gift_code_invalid"); });
      return;
    }
    // Clears the error of an earlier try before leaving, so it is not still there on return.
    setState([&] { _codeError.reset(); });
    MyNavigator::pushToRight(context(), GiftRedeemPage::kRouteName, GiftRedeemPage::create({.code = *code, .fromLink = false}))
        .ignore();
  }

  // Several loads can overlap, for example a pull to refresh during the first load. The number
  // taken from _loads marks the newest: if load 1 is waiting when load 2 starts, _loads is 2, so
  // load 1 finds 1 != 2 and drops its answers even if they arrive last. The page turns _loading
  // off here and nowhere else, so a caller that turns it on must start a load as well.
  static Task<> _load(Weak weak) {
    auto me = weak.lock();
    if (!me || !me->mounted()) co_return;
    const int load = ++me->_loads;
    const int revision = MyAPI::accountRevision().value();
    // Sign-in is sampled once, together with the revision, so the choice whether to ask for the
    // list fits the account the answers are later checked against.
    const bool signedIn = MyAPI::hasAccessToken();
    me.reset();
    Task<GiftPurchaseCheck> checking = GiftPurchaseAccess::check();
    std::optional<Task<DataOrFailure<std::vector<Gift>>>> listing;
    if (signedIn) listing.emplace(GiftApi::list());
    GiftPurchaseCheck access = co_await checking;
    std::optional<DataOrFailure<std::vector<Gift>>> listed;
    if (listing) listed = co_await *listing;
    me = weak.lock();
    // The load number catches a newer load, and the revision catches an account change, even one
    // for which no newer load has been started yet. Both matter because the answers would
    // otherwise overwrite fresher state or show another account's gifts.
    if (!me || !me->mounted() || load != me->_loads || MyAPI::accountRevision().value() != revision) co_return;
    me->setState([&] {
      me->_loading = false;
      me->_access = std::move(access);
      // Without a token there was no list request, and _gifts and _listError are left alone. A
      // failed request sets the error but keeps the old gifts; a success without data counts as an
      // empty list and clears the error.
      if (listed) {
        if (listed->isSuccess()) {
          me->_gifts = listed->data().value_or(std::vector<Gift>{});
          me->_listError.reset();
        } else {
          me->_listError = listed->message();
        }
      }
    });
  }

  // Three steps in a fixed order: sign in if needed, load again, then open the purchase page with
  // the fresh answer.
  static Task<> _buy(Weak weak) {
    auto me = weak.lock();
    if (!me || !me->mounted()) co_return;
    if (!MyAPI::hasAccessToken()) {
      async::Future<std::optional<bool>> signingIn =
          MyNavigator::pushToRight<bool>(me->context(), LoginPage::kRouteName, LoginPage::create({}));
      me.reset();
      const std::optional<bool> signedIn = co_await signingIn;
      me = weak.lock();
      // Closing the sign-in page without a result gives an empty optional, which differs from true
      // just as false does, so both end the purchase here.
      if (signedIn != true || !me || !me->mounted()) co_return;
    }
    // The spinner hides the buy button during the check, so a second tap cannot open a second
    // purchase page.
    me->setState([&] { me->_loading = true; });
    me.reset();
    // The load is awaited and not ignored, because the access answer is read right after it. This
    // matters most after a sign-in, where the earlier answer was for a visitor without an account.
    co_await _load(weak);
    me = weak.lock();
    // Buying may have become unavailable with this load. The method then ends quietly, and the
    // section drawn by build gives the reason. The catalogue is tested separately because it is
    // dereferenced below.
    if (!me || !me->mounted() || !me->_access.allowed || !me->_access.catalog) co_return;
    async::Future<std::any> closed = MyNavigator::pushToRight(
        me->context(), GiftPurchasePage::kRouteName,
        GiftPurchasePage::create({.catalog = *me->_access.catalog,
                                  .source = "gifts_page",
                                  .checkout = me->_access.checkout,
                                  .checkoutCountry = me->_access.checkoutCountry,
                                  .appleOffers = me->_access.appleOffers,
                                  .appleSubscriptionOffers = me->_access.appleSubscriptionOffers,
                                  .googleOffers = me->_access.googleOffers,
                                  .googleSubscriptionOffers = me->_access.googleSubscriptionOffers}));
    // The purchase page can stay open for a long time, and the coroutine keeps just the weak
    // pointer meanwhile.
    me.reset();
    (void)co_await closed;
    // The reload runs whatever the purchase page returned, because a gift may have been created
    // there without being paid.
    if (auto page = weak.lock(); page && page->mounted()) _load(weak).ignore();
  }

  static Task<> _openGift(Weak weak, Gift gift) {
    auto me = weak.lock();
    if (!me || !me->mounted()) co_return;
    async::Future<std::optional<bool>> closed = MyNavigator::pushToRight<bool>(
        me->context(), GiftReadyPage::kRouteName, GiftReadyPage::create({.gift = gift, .justPaid = false}));
    me.reset();
    const std::optional<bool> deleted = co_await closed;
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // A result of true means the gift was deleted on its own page, so the message is shown here,
    // where the user lands. Other results skip the message but still reload, as the gift may have
    // changed.
    if (deleted == true) me->say(ui::Localizations::of(me->context()).tr("gift_deleted"));
    _load(weak).ignore();
  }

  static Task<> _payGift(Weak weak, Gift gift) {
    auto me = weak.lock();
    // A gift whose deletion is under way cannot be paid. The test is repeated here because the tap
    // may come from a row built before the deletion began.
    if (!me || !me->mounted() || me->_deleting.contains(gift.id)) co_return;
    AppActionEvents::send("gift_resume_payment_clicked", {{"gift_id", gift.id}, {"place", "gift_list"}});
    async::Future<std::any> closed = MyNavigator::pushToRight(me->context(), GiftPurchasePage::kRouteName,
                                                              GiftPurchasePage::create(GiftPurchasePage::resuming(gift)));
    me.reset();
    (void)co_await closed;
    if (auto page = weak.lock(); page && page->mounted()) _load(weak).ignore();
  }

  // Asks first, then marks the gift as busy, deletes it and reloads. Cancelling the question
  // leaves no trace in the state, since the id is added after the confirmation.
  static Task<> _deleteGift(Weak weak, Gift gift) {
    auto me = weak.lock();
    if (!me || !me->mounted() || me->_deleting.contains(gift.id)) co_return;
    async::Future<bool> asking = confirmGiftDelete(me->context());
    me.reset();
    const bool confirmed = co_await asking;
    me = weak.lock();
    if (!confirmed || !me || !me->mounted()) co_return;
    me->setState([&] { me->_deleting.insert(gift.id); });
    // Held as a shared pointer because the texts are used again after the request, while the page
    // itself is released for that time.
    std::shared_ptr<const Localizations> texts = ui::Localizations::maybeOf(me->context());
    me.reset();
    const std::optional<std::string> problem = co_await deleteUnpaidGift(texts, gift, "gift_list");
    me = weak.lock();
    if (!me || !me->mounted()) co_return;
    // The mark is removed on success and on failure alike. Otherwise a failed deletion would leave
    // the row's buttons busy and make both _payGift and _deleteGift refuse this gift.
    me->setState([&] { me->_deleting.erase(gift.id); });
    // A returned text is the reason for the failure and is shown as it is. The list is not
    // reloaded then, so the row stays and can be tried again.
    if (problem) {
      me->say(*problem);
      co_return;
    }
    me->say(texts->tr("gift_deleted"));
    _load(weak).ignore();
  }

  // Starts as true so that the first build shows the spinner and not an access answer nobody has
  // given yet.
  bool _loading = true;
  GiftPurchaseCheck _access;
  std::vector<Gift> _gifts;
  std::optional<std::string> _listError;
  std::shared_ptr<ui::TextEditingController> _code = std::make_shared<ui::TextEditingController>();
  std::optional<std::string> _codeError;
  // Number of the newest load, counted up and never reset; an older load recognises itself by its
  // smaller number.
  int _loads = 0;
  // Ids and not positions, so the marks stay with their gifts when a load replaces the list during
  // a deletion.
  std::set<std::int64_t> _deleting;
  toolkit::async::ChangeNotifier::ListenerId _revisionListener = 0;
};

}  // namespace

// The state has to be owned by a shared pointer from the start, because self() and the weak
// pointers in its callbacks depend on it.
std::shared_ptr<ui::StateBase> GiftsPage::createState() const { return std::make_shared<GiftsPageState>(); }

}  // namespace korvel::app
