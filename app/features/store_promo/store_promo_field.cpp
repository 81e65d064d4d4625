/*
 * Shows a promo code field and runs two kinds of request from it: applying the code to the given
 * product, and finding the plans the code fits. Each run carries a weak handle and the account
 * revision from its start, and compares them before it uses an answer, so a field that is gone or
 * an account that has changed gets no late result. _busy lets one run go at a time. The owner
 * hears of the offer and of an unsettled code through callbacks, while plans and errors stay in
 * the state and are drawn by build().
 */
#include "app/features/store_promo/store_promo_field.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/checkout/promo/calls/promo_offers.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/features/store_promo/store_promo_analytics.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/components/store_trial_notice.h"
#include "app/widgets/checkout/promo/promo_code_field.h"
#include "app/widgets/korvel_palette.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

constexpr const char* kEnvironment = "production";
constexpr const char* kPlatform = "google";
// Both are keys for MyAPI::tr, not texts to show as they are.
constexpr const char* kUnavailable = "promo_unavailable";
constexpr const char* kOfferChanged = "store_offer_changed";
// The note and error colour.
constexpr ui::Color kOrange{0xFFFFA94D};
constexpr ui::Color kGreen{0xFF34C77B};

ui::KeyRef keyNamed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle textStyle(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Read once when a run starts and again after its waits; a different number means the answer
// belongs to an earlier account.
int accountRevision() { return MyAPI::accountRevision().value(); }

// The label of a store billing period; an unknown period reads as nothing.
std::string periodText(const toolkit::l10n::Localizations& texts, const std::string& period) {
  // An unknown period is recognised by coming back unchanged, since a known one yields a
  // translation key.
  const std::string key = StoreTrialNotice::periodLabel(period);
  return key == period ? std::string() : texts.tr(key);
}

// Has to be owned by a shared_ptr, because callbacks and running requests reach it through weak
// handles made from shared_from_this().
class StorePromoFieldState final : public ui::State<StorePromoField> {
 public:
  using Weak = std::weak_ptr<StorePromoFieldState>;

  void initState() override {
    _code = std::make_shared<ui::TextEditingController>(widget().props.initialCode.value_or(""));
    // After the first frame: an offer the caller held is dropped, a remembered code waits to
    // be applied again.
    if (ui::WidgetsBinding* binding = ui::WidgetsBinding::current()) {
      // The frame may come after the field has been removed, so the callback holds no strong
      // reference.
      const Weak weak = self();
      binding->addPostFrameCallback([weak](time::MonoTime) {
        if (auto s = live(weak)) {
          s->tellOffer(std::nullopt);
          // A remembered code is pending from the start, because no offer has been confirmed for
          // it in this field yet.
          s->tellPending(!s->code().empty());
        }
      });
      // Asks for a frame so that the callback does not have to wait for some other change on
      // screen.
      binding->scheduleFrame();
    }
  }

  void didUpdateWidget(const StorePromoField& oldWidget) override {
    const std::optional<std::string>& now = widget().props.initialCode;
    // The text is replaced only if the owner's value changed and differs from what is typed.
    // Typing "gift" reports "GIFT"; when the owner passes that back, both sides are equal and the
    // user's text is left alone.
    if (oldWidget.props.initialCode != now && code() != normalPromoCode(now.value_or(""))) _code->setText(now.value_or(""));
  }

  // code() checks for the missing controller and reads as empty from here on.
  void dispose() override { _code.reset(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const StorePromoFieldProps& props = widget().props;
    const Weak weak = self();
    const bool typed = !code().empty();

    ui::WidgetList column{
        ui::TextField::create({.key = keyNamed(StorePromoField::kCodeKey),
                               .controller = _code,
                               .decoration = {.labelText = texts.tr("promo_label"),
                                              .fillColor = KorvelPalette::darkSurface,
                                              .hideCounter = true},
                               .style = textStyle(15, KorvelPalette::white),
                               .readOnly = _busy,
                               .autocorrect = false,
                               .enableSuggestions = false,
                               .maxLength = kPromoCodeMaxChars,
                               .onChanged =
                                   [weak](const std::string&) {
                                     if (auto s = live(weak)) s->edited();
                                   },
                               .onSubmitted =
                                   [weak](const std::string&) {
                                     // Submitting from the keyboard does not pass through the
                                     // Apply button, so its disabled state has to be checked here
                                     // too.
                                     if (auto s = live(weak); s && s->canApply()) s->startApply();
                                   }}),
        ui::SizedBox::create({.height = 6}),
        ui::Row::create(
            {.children = {ui::TextButton::create(
                              {.key = keyNamed(StorePromoField::kApplyKey),
                               .onPressed = canApply() ? std::function<void()>([weak] {
                                 if (auto s = live(weak)) s->startApply();
                               })
                                                       : nullptr,
                               .style = {.foregroundColor = KorvelPalette::caption},
                               .child = ui::Text::create({.data = texts.tr(_busy ? "promo_checking" : "promo_apply"),
                                                          .style = textStyle(14, KorvelPalette::caption, ui::FontWeight::w600)})}),
                          ui::SizedBox::create({.width = 8}),
                          ui::TextButton::create(
                              {.key = keyNamed(StorePromoField::kRemoveKey),
                               .onPressed = _busy ? nullptr : std::function<void()>([weak] {
                                 if (auto s = live(weak)) s->remove();
                               }),
                               .style = {.foregroundColor = KorvelPalette::muted},
                               .child = ui::Text::create({.data = texts.tr("promo_remove"),
                                                          .style = textStyle(14, KorvelPalette::muted)})})}}),
        ui::Text::create({.data = texts.tr("promo_store_terms"), .style = textStyle(12, KorvelPalette::muted)}),
    };
    // The second price is what follows the offer: its own next price if it has one, otherwise the
    // product's normal price.
    if (_applied) {
      column.push_back(ui::SizedBox::create({.height = 8}));
      column.push_back(ui::Text::create(
          {.key = keyNamed(StorePromoField::kPriceKey),
           .data = texts.tr("promo_store_price", {{"first", _applied->price},
                                                  {"next", _applied->nextPrice.value_or(_applied->details.price)},
                                                  {"period", periodText(texts, _applied->period)}}),
           .style = textStyle(14, kGreen, ui::FontWeight::w600)}));
    }
    // Plan buttons are of use only to an owner that takes the choice.
    if (props.onPlanChosen) {
      for (std::size_t i = 0; i < _plans.size(); ++i) column.push_back(planButton(texts, i));
      // An unsupported note closes Apply, so this button gives such a cart another way to use the
      // code. It needs a typed code and a pricing id that is not blank, as both go into the
      // lookup.
      if (props.unsupportedNote && !text::trim(props.pricingId).empty() && typed) {
        column.push_back(ui::TextButton::create(
            {.key = keyNamed(StorePromoField::kFindPlanKey),
             .onPressed = _busy ? nullptr : std::function<void()>([weak] {
               if (auto s = live(weak)) s->startFindPlans();
             }),
             .style = {.foregroundColor = KorvelPalette::caption},
             .child = ui::Text::create({.data = texts.tr("promo_find_plan"),
                                        .style = textStyle(14, KorvelPalette::caption, ui::FontWeight::w600)})}));
      }
    }
    // At most one orange line is shown: an error takes the place of the note.
    if (props.unsupportedNote && !_error) column.push_back(orange(StorePromoField::kNoteKey, *props.unsupportedNote));
    if (_error) column.push_back(orange(StorePromoField::kErrorKey, *_error));
    return PromoFieldTheme(ui::Column::create({.key = props.key ? props.key : keyNamed(StorePromoField::kKey),
                                               .mainAxisSize = ui::MainAxisSize::min,
                                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                               .children = std::move(column)}));
  }

 private:
  std::shared_ptr<StorePromoFieldState> self() {
    return std::static_pointer_cast<StorePromoFieldState>(shared_from_this());
  }
  // A state can be gone in two ways, destroyed or still held somewhere but unmounted, and both
  // give null. Ask again after each wait instead of keeping the result across it.
  static std::shared_ptr<StorePromoFieldState> live(const Weak& weak) {
    std::shared_ptr<StorePromoFieldState> s = weak.lock();
    return s && s->mounted() ? s : nullptr;
  }

  // The code as it is used: trimmed, upper case.
  std::string code() const { return _code ? normalPromoCode(_code->text()) : std::string(); }
  // The single condition for the button, the keyboard and startApply().
  bool canApply() const { return !_busy && !widget().props.unsupportedNote && !code().empty(); }

  void tellOffer(const std::optional<StoreOffer>& offer) const {
    if (widget().props.onOffer) widget().props.onOffer(offer);
  }
  void tellPending(bool pending) const {
    if (widget().props.onPending) widget().props.onPending(pending);
  }

  // An offer belongs to the exact code it was found for, so an edit withdraws it at once. The code
  // is then pending until it is applied or emptied.
  void edited() {
    const std::string now = code();
    if (widget().props.onCodeChanged) widget().props.onCodeChanged(now);
    tellOffer(std::nullopt);
    tellPending(!now.empty());
    setState([&] { clearFindings(); });
  }

  void remove() {
    if (_busy) return;
    // The controller is changed directly, so the owner is told here by the same calls that
    // edited() makes for an empty code.
    _code->setText("");
    if (widget().props.onCodeChanged) widget().props.onCodeChanged("");
    tellOffer(std::nullopt);
    tellPending(false);
    setState([&] { clearFindings(); });
  }

  // Only changes the fields; call it inside setState, or the old findings stay on screen.
  void clearFindings() {
    _applied.reset();
    _plans.clear();
    _error.reset();
  }

  void startApply() {
    if (!canApply()) return;
    // Taken before the first wait, so that an account change at any later point in the run is
    // noticed.
    const int revision = accountRevision();
    setState([&] {
      _busy = true;
      _plans.clear();
    });
    // Withdraws an earlier offer before the request starts, so the owner does not hold one while
    // the code is being checked again.
    tellOffer(std::nullopt);
    tellPending(true);
    // self() becomes a weak parameter, so a slow request does not keep the field alive. Nobody
    // awaits the result; apply() turns exceptions into an error text itself.
    apply(self(), code(), revision).future().ignore();
  }

  // Steps of one apply; false: the field went, nothing more is done.
  static async::Task<void> apply(Weak weak, std::string promo, int revision) {
    // Static, with its arguments taken by value, because the coroutine can outlive both the call
    // that started it and the state.
    std::optional<std::string> failure;
    try {
      failure = co_await applySteps(weak, promo, revision);
    } catch (...) {
      failure = MyAPI::tr(kUnavailable);
    }
    auto s = live(weak);
    if (!s) co_return;
    s->setState([&] {
      // The error is shown only to the account that asked, but _busy is cleared in either case;
      // otherwise an account change during a run would leave the field locked.
      if (failure && revision == accountRevision()) s->_error = *failure;
      s->_busy = false;
    });
    // Ends the pending state for refusals and quiet ends. After a found offer the owner has
    // already heard false, and hears it a second time here.
    s->tellPending(false);
  }

  // The error text to show, if any; a gone field or a changed account end quietly.
  static async::Task<std::optional<std::string>> applySteps(Weak weak, std::string promo, int revision) {
    // The properties are copied in a small scope so that the strong reference is gone before the
    // first wait. The copy also keeps one product and one set of callbacks for the whole run, even
    // if the widget is replaced meanwhile.
    StorePromoFieldProps props;
    {
      auto s = live(weak);
      if (!s) co_return std::nullopt;
      props = s->widget().props;
    }
    async::Task<DataOrFailure<json::Json>> asking = storePromo({.code = promo,
                                                                .environment = kEnvironment,
                                                                .platform = kPlatform,
                                                                .pricingId = props.pricingId,
                                                                .productId = props.productId,
                                                                .promoMode = props.promoMode});
    const DataOrFailure<json::Json> reply = co_await asking;
    if (!live(weak) || revision != accountRevision()) co_return std::nullopt;

    if (!reply.isSuccess()) {
      // A refusal without a code is reported as "failed". Refusals further down come from the
      // callbacks or the catalogue and are shown without an event.
      StorePromoAnalytics::send(StorePromoAnalytics::kResult, props.tier, reply.code().value_or("failed"));
      std::optional<std::string> shown = reply.message();
      if (StorePromoField::namesTheCart(reply.code())) {
        // Shown now because the plan lookup is another request, and the user would otherwise wait
        // for it without seeing why the code was refused.
        if (auto s = live(weak)) s->setState([&] { s->_error = shown; });
        std::optional<std::string> lookupFailure = co_await plansFor(weak, props, promo, revision);
        // If the lookup fails too, its text replaces the refusal.
        if (lookupFailure) shown = lookupFailure;
      }
      co_return shown;
    }

    const json::Json& offerReply = *reply.data();
    const StorePlugin* store = storePlugin();
    // Taken only when the owner supplied a reservation callback and the running store is the App
    // Store; all else goes on to the catalogue lookup below.
    if (props.makeAppleIntent && store != nullptr && store->kind() == StoreKind::appStore) {
      async::Future<std::optional<std::string>> reserving = props.makeAppleIntent(promo, offerReply, revision);
      const std::optional<std::string> refused = co_await reserving;
      if (!live(weak) || revision != accountRevision()) co_return std::nullopt;
      // A refused reservation ends the run before the redemption sheet opens.
      if (refused) co_return refused;
      // The reservation holds the code for this account: the App Store's own sheet takes the
      // code, and the purchase it makes arrives on the store's stream.
      async::Future<void> redeeming = requireStorePlugin("presentCodeRedemptionSheet").presentCodeRedemptionSheet();
      co_await redeeming;
      // No offer is handed to the owner on this path, and _applied stays as it was.
      co_return std::nullopt;
    }
    // The product named in the reply goes before the one the field was opened for.
    const std::string product = json::textMember(offerReply, "product_id").value_or(props.productId);
    // Where no store exists the load fails and the catalogue stays empty: the offer is then
    // simply not found below.
    try {
      // Loaded first because promoOffer() below searches the purchases held by MyPurch.
      async::Future<void> loading = MyPurch::getPurchases();
      co_await loading;
    } catch (const std::exception&) {
    }
    if (!live(weak) || revision != accountRevision()) co_return std::nullopt;

    const std::optional<std::string> basePlan = json::textMember(offerReply, "base_plan_id");
    const std::optional<std::string> offerId = json::textMember(offerReply, "offer_id");
    // Without both ids there is nothing to look up, so the code counts as unavailable. Ids that
    // are present but match no offer in the catalogue give the "offer changed" text instead.
    if (!basePlan || !offerId) co_return MyAPI::tr(kUnavailable);
    const std::optional<StoreOffer> offer = MyPurch::promoOffer(product, *basePlan, *offerId);
    if (!offer) co_return MyAPI::tr(kOfferChanged);

    // The owner may still refuse by returning a text; an empty answer means go on. This comes
    // before _applied is set, so a refused offer is neither shown nor passed on.
    if (props.confirmSharedOffer) {
      async::Future<std::optional<std::string>> confirming = props.confirmSharedOffer(*offer, promo);
      const std::optional<std::string> refused = co_await confirming;
      if (!live(weak) || revision != accountRevision()) co_return std::nullopt;
      if (refused) co_return refused;
    }
    auto s = live(weak);
    if (!s) co_return std::nullopt;
    s->setState([&] {
      s->_applied = offer;
      s->_error.reset();
    });
    // The offer goes out before pending ends, so an owner that acts on the end of pending already
    // has it.
    s->tellOffer(offer);
    s->tellPending(false);
    co_return std::nullopt;
  }

  // The plans the code fits after a refusal naming the cart; the lookup's failure text.
  static async::Task<std::optional<std::string>> plansFor(Weak weak, StorePromoFieldProps props, std::string promo,
                                                          int revision) {
    std::vector<json::Json> plans;
    std::optional<std::string> failure;
    // The owner's own search goes before the service. It has no failure text: if it throws, the
    // exception passes through applySteps() to apply(), which shows the general "unavailable"
    // text.
    if (props.findPlans) {
      async::Future<std::vector<json::Json>> finding = props.findPlans(promo);
      plans = co_await finding;
    } else {
      async::Task<DataOrFailure<std::vector<json::Json>>> looking =
          promoPlans({.code = promo, .platform = kPlatform, .pricingId = props.pricingId});
      const DataOrFailure<std::vector<json::Json>> found = co_await looking;
      // A success without data counts as no plans; a failure also leaves the list empty.
      if (found.isSuccess() && found.data()) plans = *found.data();
      if (!found.isSuccess()) failure = found.message();
    }
    auto s = live(weak);
    if (!s || revision != accountRevision()) co_return std::nullopt;
    // Replaces the earlier list even when the new one is empty, so plans from another lookup do
    // not remain.
    s->setState([&] { s->_plans = std::move(plans); });
    co_return failure;
  }

  void startFindPlans() {
    // canApply() would be wrong here: it is false while an unsupported note is set, and that is
    // just when this search is offered.
    if (_busy || code().empty()) return;
    const int revision = accountRevision();
    setState([&] { _busy = true; });
    findPlans(self(), code(), widget().props.pricingId, revision).future().ignore();
  }

  static async::Task<void> findPlans(Weak weak, std::string promo, std::string pricingId, int revision) {
    // Stays empty when the request throws; the run then ends without touching plans or error, but
    // still frees the field.
    std::optional<DataOrFailure<std::vector<json::Json>>> found;
    try {
      async::Task<DataOrFailure<std::vector<json::Json>>> looking =
          promoPlans({.code = promo, .platform = kPlatform, .pricingId = pricingId});
      found = co_await looking;
    } catch (...) {
    }
    auto s = live(weak);
    if (!s) co_return;
    s->setState([&] {
      if (found && revision == accountRevision()) {
        // A refused lookup clears the old plans as well as showing its message.
        s->_plans = found->isSuccess() && found->data() ? *found->data() : std::vector<json::Json>{};
        if (!found->isSuccess()) s->_error = found->message();
      }
      s->_busy = false;
    });
    s->tellPending(false);
  }

  ui::WidgetPtr planButton(const toolkit::l10n::Localizations& texts, std::size_t index) {
    const json::Json& plan = _plans[index];
    // Months may be a number or a text in the reply; a missing value leaves the place in the label
    // empty.
    const json::Json* months = json::presentMember(plan, "months");
    // Any mode but "subscription", a missing one included, is labelled as a one-time purchase.
    const bool subscription = json::textMember(plan, "mode") == std::optional<std::string>("subscription");
    const std::string label =
        texts.tr("promo_select_plan", {{"months", months ? json::valueText(*months) : std::string()},
                                       {"mode", texts.tr(subscription ? "auto_renewal" : "one_time_purchase")}});
    // The handler keeps its own copy of the plan, since _plans may be replaced before the press.
    // It asks the current widget for onPlanChosen, not the one this button was built from.
    const Weak weak = self();
    return ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 6}),
         .child = ui::OutlinedButton::create(
             {.key = keyNamed(StorePromoField::planKey(index)),
              .onPressed = _busy ? nullptr : std::function<void()>([weak, plan] {
                if (auto s = live(weak); s && s->widget().props.onPlanChosen) s->widget().props.onPlanChosen(plan);
              }),
              .style = {.foregroundColor = KorvelPalette::white, .borderColor = KorvelPalette::muted.withOpacity(0.5),
                        .cornerRadius = 12},
              .child = ui::Row::create(
                  {.mainAxisAlignment = ui::MainAxisAlignment::center,
                   .children = {ui::Icon::create({.icon = AppIcons::swapHoriz, .size = 18}), ui::SizedBox::create({.width = 8}),
                                ui::Flexible::create({.child = ui::Text::create(
                                                          {.data = label, .style = textStyle(14, KorvelPalette::white),
                                                           .maxLines = 2, .overflow = ui::TextOverflow::ellipsis})})}})})});
  }

  static ui::WidgetPtr orange(const char* key, const std::string& text) {
    return ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 8}),
         .child = ui::Text::create({.key = keyNamed(key), .data = text, .style = textStyle(13, kOrange)})});
  }

  std::shared_ptr<ui::TextEditingController> _code;
  bool _busy = false;
  std::optional<std::string> _error;
  // Set only after the offer was found in the catalogue and not refused by the owner; build()
  // draws the price line from it.
  std::optional<StoreOffer> _applied;
  std::vector<json::Json> _plans;
};

}  // namespace

// True for refusals about the plan, period, mode or payment method, where the same code may fit
// another plan. Any other code, or none, gives false and starts no lookup.
bool StorePromoField::namesTheCart(const std::optional<std::string>& errorCode) {
  return errorCode == "promo_tariff_ineligible" || errorCode == "promo_period_ineligible" ||
         errorCode == "promo_cart_unsupported" || errorCode == "promo_method_unsupported";
}

// make_shared is needed here, as self() relies on shared_from_this().
std::shared_ptr<ui::StateBase> StorePromoField::createState() const { return std::make_shared<StorePromoFieldState>(); }

}  // namespace korvel::app
