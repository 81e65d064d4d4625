// The promo code field and the promo block notice: the field's formatters, amounts and pill
// as tables; applying by hand, from a link and from a chip, re-quotes after a change of cart,
// refusals that keep the code for a retry or drop it, answers that arrive too late, the
// quote's expiry on virtual time; the notice's reservation text as time passes and its open
// button; and screenshots of every state in every look.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/promo/promo_block_notice.h"
#include "app/widgets/checkout/promo/promo_breakdown.h"
#include "app/widgets/checkout/promo/promo_code_field.h"
#include "app/widgets/korvel_palette.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace std::chrono_literals;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// ---- tables ----

TEST(PromoCodeFormattersTest, UpperCaseAndAtMostSixtyFourCharacters) {
  struct Case {
    std::string typed;
    std::string kept;
  };
  // The 65-letter row loses its last letter, and the row of 70 letters plus é is cut to 64, so the
  // é goes with the tail. "ünï" becomes "üNï" because the upper-casing touches ASCII letters and
  // leaves other characters alone.
  const Case cases[] = {
      {"spring20", "SPRING20"},
      {"Mixed-Case_1", "MIXED-CASE_1"},
      {std::string(64, 'a'), std::string(64, 'A')},
      {std::string(65, 'a'), std::string(64, 'A')},
      {"ünï", "üNï"},
      {std::string(70, 'x') + "é", std::string(64, 'X')},
  };
  for (const Case& c : cases) {
    const ui::TextEditingValue old{};
    const ui::TextEditingValue typed{.text = c.typed, .selection = ui::TextSelection::collapsed(static_cast<int>(c.typed.size()))};
    EXPECT_EQ(ui::applyFormatters(promoCodeFormatters(), old, typed).text, c.kept) << c.typed;
  }
}

// Builds a quote through PromoQuote::fromJson from a default of 250 off 999, leaving 749, for code
// SPRING20. Keys in data replace the defaults one by one and nothing is recalculated: a test that
// changes discount_minor still has total_minor 749 unless it sets that too. A test that depends on
// expires_at should pass the screen's clock as now, since the default is the zero time point.
PromoQuote quoteOf(json::Json data, std::string cartKey = "cart-a", time::WallTime now = time::WallTime{}) {
  json::Json base{{"original_minor", 999}, {"discount_minor", 250}, {"total_minor", 749}, {"code", "SPRING20"}};
  base.update(data);
  return PromoQuote::fromJson(base, std::move(cartKey), now);
}

TEST(PromoCodeFormattersTest, DiscountPercentAndAmounts) {
  struct Case {
    long long discount;
    long long full;
    long long percent;
  };
  // 250 * 100 / 999 is just above 25 and gives 25, while 1 * 100 / 8 is 12.5 and rounds up to 13.
  // The row with a full price of 0 must give 0 and not divide by it.
  const Case cases[] = {{250, 999, 25}, {500, 1999, 25}, {1, 8, 13}, {0, 999, 0}, {100, 0, 0}, {999, 999, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(promoDiscountPercent(quoteOf({{"discount_minor", c.discount}, {"original_minor", c.full}})), c.percent)
        << c.discount << "/" << c.full;
  }
  EXPECT_EQ(promoMinorAmount(1999), "19.99");
  // Amounts below one major unit need the zero before the point and the padded fraction: 5 is
  // "0.05". The last case puts the sign in front of the whole amount.
  EXPECT_EQ(promoMinorAmount(5), "0.05");
  EXPECT_EQ(promoMinorAmount(0), "0.00");
  EXPECT_EQ(promoMinorAmount(140000), "1400.00");
  EXPECT_EQ(promoMinorAmount(-500), "-5.00");
}

TEST(PromoBreakdownTest, ThreeRowsInOneCurrency) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // No widget is shown here; the screen supplies the localized texts that the rows are built from
  // and compared with.
  AppScreen screen(screen_testing::screenLooks()[0]);
  const toolkit::l10n::Localizations& texts = *screen.texts();
  const json::Json base{{"original_minor", 1999}, {"discount_minor", 500}, {"total_minor", 1499}, {"currency", "EUR"},
                        {"code", "SPRING20"}};
  const PromoQuote plain = quoteOf(base);
  const std::optional<std::vector<CheckoutTotalRow>> rows = promoBreakdownRows(texts, &plain);
  ASSERT_TRUE(rows);
  // The rows must add up for the reader: 19.99 less 5.00 is 14.99. The discount carries the minus
  // sign U+2212, not an ASCII hyphen, so a comparison with "-5.00" would fail.
  EXPECT_EQ(*rows, (std::vector<CheckoutTotalRow>{
                       {texts.tr("checkout_total_before"), "19.99 EUR", CheckoutTotalKind::before},
                       {texts.tr("checkout_total_promo", {{"code", "SPRING20"}}), "\u22125.00 EUR", CheckoutTotalKind::discount},
                       {texts.tr("checkout_total_due"), "14.99 EUR", CheckoutTotalKind::due}}));

  // A checkout currency that differs from the quote's currency just in letter case counts as the
  // same one. The due row then takes checkout_total_minor, 1400, instead of total_minor, 1499.
  json::Json sameCurrency = base;
  sameCurrency.update(json::Json{{"checkout_currency", "eur"}, {"checkout_total_minor", 1400}});
  const PromoQuote same = quoteOf(sameCurrency);
  EXPECT_EQ(promoBreakdownRows(texts, &same)->back().amount, "14.00 EUR");

  struct Case {
    const char* name;
    json::Json change;
  };
  // Each change on its own is enough to leave out the whole breakdown, so the result is an empty
  // optional and not a shorter list of rows.
  const Case none[] = {{"another checkout currency", {{"checkout_currency", "RUB"}}},
                       {"a gift", {{"gift", true}}},
                       {"no discount", {{"discount_minor", 0}}}};
  for (const Case& c : none) {
    json::Json data = base;
    data.update(c.change);
    const PromoQuote quote = quoteOf(data);
    EXPECT_FALSE(promoBreakdownRows(texts, &quote)) << c.name;
  }
  EXPECT_FALSE(promoBreakdownRows(texts, nullptr));
}

// ---- the field in a host ----

struct World;

// The pointer is not owned. The World must outlive the widget tree, which its destructor ensures
// by replacing the tree first.
struct HostProps {
  ui::KeyRef key;
  World* world = nullptr;
};

// Stands in for a purchase screen. Data goes round in a loop: build takes fresh props from World,
// the field's callbacks write code and quote back into World, and the field sees those values at
// the next build, which a test triggers with rebuild().
class Host final : public ui::PropsWidget<Host, ui::StatefulWidget, HostProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

// A purchase screen's side of the field: its code, cart and quote, and a quote request the
// test answers.
struct World {
  explicit World(const ScreenLook& look) : screen(look, {420, 640}) {}
  // Replaces the tree while the members are still alive, because HostState::dispose writes to
  // World and the field's callbacks capture this. Without this step the tree would be torn down
  // with screen, the first member and so the last destroyed, after the fields those callbacks use
  // are gone.
  ~World() {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().pump(100ms);
    screen.tester().idle();
  }

  void show() {
    screen.show(ui::ColoredBox::create(
        {.color = KorvelPalette::base,
         .child = ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                       .child = ui::Column::create({.children = {Host::create({.world = this})}})})}));
    settle();
  }
  // Changing a member of World does not reach the field by itself; this call makes the host build
  // again with the new props. Tests also call it after a callback has stored a code or quote, as a
  // real host would rebuild itself. Before show() there is no host, and just the time advances.
  void rebuild() {
    if (host) host->setState();
    settle();
  }
  // Moves the test clock on by 4 * 50 ms = 200 ms, so follow-up frames and completed futures are
  // handled. Tests near a time limit must count these 200 ms for each call.
  void settle() {
    for (int i = 0; i < 4; ++i) screen.tester().pump(50ms);
  }
  // Reads the tester's clock, the one that pump advances. Expiry times must be built from it, or
  // they would have no relation to the time the field sees.
  time::WallTime now() { return screen.tester().clock().wallNow(); }

  // Answers the oldest waiting quote request.
  void answer(DataOrFailure<PromoQuote> result) {
    // A failed ASSERT returns from this helper and not from the test that called it, so the test
    // goes on to its next line with nothing answered.
    ASSERT_FALSE(waiting.empty());
    // The copy completes the same future that quoteRequest handed to the field. It leaves the
    // queue before it completes, so the queue holds just unanswered requests if the answer sets
    // off another one.
    async::Completer<DataOrFailure<PromoQuote>> next = waiting.front();
    waiting.pop_front();
    next.complete(std::move(result));
    settle();
  }
  // Answers with a quote that is valid for 15 minutes. Without forCart it is made for the cart the
  // host has at the time of the answer, not at the time of the request; pass another key to
  // imitate a quote for a different cart. Values in extra win over code and expires_at as well.
  void answerQuote(const std::string& code, std::optional<std::string> forCart = std::nullopt, json::Json extra = {}) {
    json::Json data{{"code", code}, {"expires_at", time::formatIso8601(now() + 15min)}};
    if (extra.is_object()) data.update(extra);
    answer(DataOrFailure<PromoQuote>::data(quoteOf(data, forCart.value_or(cartKey), now())));
  }
  // The message is made from the code, "promo_not_found" giving "text of promo_not_found", so that
  // a test can tell the server's text from the field's own. The details carry the PromoBlock of a
  // code held by an order.
  void refuse(const std::string& code, std::any details = {}) {
    answer(DataOrFailure<PromoQuote>::expected("text of " + code, code, std::move(details)));
  }

  bool shows(const std::string& name) const { return ui::find::byKey(key(name)).exists(); }
  // A button counts as enabled when it has an onPressed handler. The key must belong to a
  // FilledButton that is on the screen.
  bool enabled(const std::string& name) {
    return static_cast<bool>(screen.tester().widget<ui::FilledButton>(ui::find::byKey(key(name))).props.onPressed);
  }
  std::string textOf(const std::string& name) {
    return screen.tester().widget<ui::Text>(ui::find::byKey(key(name))).props.data;
  }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) const { return screen.texts()->tr(k, args); }
  // Edits the text without rebuilding the host: onCodeChanged has already stored the code in
  // World, but the field's code prop stays as it was until rebuild().
  void type(const std::string& text) {
    screen.tester().enterText(ui::find::byKey(key(PromoCodeField::kCodeKey)), text);
    settle();
  }
  void tap(const std::string& name) {
    screen.tester().tap(ui::find::byKey(key(name)));
    settle();
  }

  // Called on each build of the host, so the props show World's values at that moment. The
  // callbacks capture this, so the World must stay where it is while the tree lives.
  PromoCodeFieldProps props() {
    return PromoCodeFieldProps{
        .key = key(PromoCodeField::kFieldKey),
        .code = code,
        .cartKey = cartKey,
        .automaticCode = "",
        .quote = quote,
        .onCodeChanged = [this](const std::string& c) { code = c; codeChanges.push_back(c); },
        .onQuote = [this](PromoQuotePtr q) { quote = std::move(q); },
        .quoteRequest =
            [this](const std::string& c) {
              // Records the code exactly as the field sends it, then leaves the request open. The
              // completer in the queue and the one that gives the future share their state, which
              // lets answer() finish the request later, at a moment the test chooses.
              requested.push_back(c);
              async::Completer<DataOrFailure<PromoQuote>> next;
              waiting.push_back(next);
              return next.future();
            },
        .offersLoader = offers ? std::function<async::Future<std::vector<json::Json>>()>(
                                     [this] { return async::makeReadyFuture(*offers); })
                               : nullptr,
        .locked = locked,
        .isCurrent = [this] { return current; },
        .autoApply = autoApply,
        .controller = controller,
        .onApplied = [this](const PromoApplyEvent& e) { events.push_back(e); },
        .hostQuotedCode = quote ? std::optional<std::string>(quote->code()) : std::nullopt,
        .promoKind = promoKind,
        .hiddenForTerm = hiddenForTerm,
        .onDropped = onDropped ? std::function<void()>([this] { ++drops; code.clear(); }) : nullptr,
        .onOpenPendingOrder = [](const PromoBlock&) { return async::makeReadyFuture(std::optional<std::string>()); },
    };
  }

  // Declared first so that it is created before the other members and destroyed after them.
  AppScreen screen;
  // Set and cleared by HostState; null while no host is mounted.
  ui::StateBase* host = nullptr;
  std::string code;
  std::string cartKey = "cart-a";
  PromoQuotePtr quote;
  bool locked = false;
  bool current = true;
  bool autoApply = false;
  // Chooses whether the field receives an onDropped callback; the callback itself is made in
  // props() and clears the code.
  bool onDropped = true;
  std::string promoKind = "manual";
  // Without a value the field gets no loader at all; an empty list would give it a loader that
  // finds no offers.
  std::optional<std::vector<json::Json>> offers;
  std::function<bool(const std::string&)> hiddenForTerm;
  std::shared_ptr<PromoCodeFieldController> controller;
  std::vector<std::string> requested;
  // Unanswered requests, oldest first. A test with two open requests answers them in the order
  // they were made.
  std::deque<async::Completer<DataOrFailure<PromoQuote>>> waiting;
  std::vector<std::string> codeChanges;
  std::vector<PromoApplyEvent> events;
  int drops = 0;
};

class HostState final : public ui::State<Host> {
 public:
  void initState() override { widget().props.world->host = this; }
  void dispose() override {
    // Clears the pointer just when it is still this state's own. If a new state has been mounted
    // before the old one is disposed, the new registration must survive.
    if (widget().props.world->host == this) widget().props.world->host = nullptr;
  }
  ui::WidgetPtr build(ui::BuildContext&) override {
    return PromoFieldTheme(PromoCodeField::create(widget().props.world->props()));
  }
};

std::shared_ptr<ui::StateBase> Host::createState() const { return std::make_shared<HostState>(); }

// The behaviour tests run in the first look alone and compare texts through tr(); the screenshot
// tests go through all looks.
ScreenLook english() { return screen_testing::screenLooks()[0]; }

TEST(PromoCodeFieldTest, ApplyWithAnEmptyEditorDoesNothing) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.show();
  EXPECT_FALSE(w.enabled(PromoCodeField::kApplyKey));
  // Tapping the disabled button must not reach quoteRequest; the empty list of requests proves it.
  w.tap(PromoCodeField::kApplyKey);
  EXPECT_TRUE(w.requested.empty());
  w.type("   ");
  EXPECT_FALSE(w.enabled(PromoCodeField::kApplyKey)) << "blank is empty";
}

TEST(PromoCodeFieldTest, AManualApplyShowsTheChipAndRemoveClearsIt) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.show();
  w.type("spring20");
  EXPECT_EQ(w.code, "SPRING20") << "typing hands the code to the host, upper-cased";
  EXPECT_TRUE(w.requested.empty()) << "typing never applies by itself";
  // Hands the stored code back to the field as its prop, the round trip a real host makes after
  // onCodeChanged, before the button is tapped.
  w.rebuild();
  w.tap(PromoCodeField::kApplyKey);
  ASSERT_EQ(w.requested, std::vector<std::string>{"SPRING20"});
  EXPECT_EQ(ui::find::byType<ui::CircularProgressIndicator>().count(), 1) << "busy while quoting";
  w.answerQuote("SPRING20", std::nullopt, json::Json{{"next_minor", 999}, {"term_months", 1}});
  w.rebuild();
  ASSERT_TRUE(w.shows(PromoCodeField::kAppliedKey));
  EXPECT_EQ(w.textOf(PromoCodeField::kAppliedCodeKey), "SPRING20");
  EXPECT_TRUE(ui::find::text("\u221225%").exists());
  // The quote names no currency, so the text is expected to fall back to USD. The line appears
  // because this answer adds next_minor and term_months: 999 is shown as 9.99.
  EXPECT_TRUE(ui::find::text(w.tr("promo_next_payment", {{"amount", "9.99"}, {"currency", "USD"}, {"months", "1"}})).exists());
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0], (PromoApplyEvent{"SPRING20", "cart-a", "manual", "button", true, std::nullopt}));

  // Removing works through the callbacks, so World's code and quote are empty at once, while the
  // chip gives way to the text field after the next rebuild.
  w.tap(PromoCodeField::kRemoveKey);
  EXPECT_EQ(w.code, "");
  EXPECT_EQ(w.quote, nullptr);
  w.rebuild();
  EXPECT_FALSE(w.shows(PromoCodeField::kAppliedKey));
  EXPECT_TRUE(w.shows(PromoCodeField::kCodeKey));
}

TEST(PromoCodeFieldTest, ALinkCodeIsQuotedOncePerCartAndAgainForANewCart) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.code = "LINK10";
  w.autoApply = true;
  w.show();
  ASSERT_EQ(w.requested.size(), 1u) << "applied without a tap";
  w.answerQuote("LINK10");
  EXPECT_EQ(w.events.back().source, "link");
  // promoKind is still "manual" here: the kind in the event comes from the untapped apply itself.
  // It stays "link" for the later re-quote, where just the source changes.
  EXPECT_EQ(w.events.back().kind, "link");
  w.rebuild();
  w.rebuild();
  EXPECT_EQ(w.requested.size(), 1u) << "the same cart is not quoted again";

  w.cartKey = "cart-b";
  w.rebuild();
  ASSERT_EQ(w.requested.size(), 2u) << "a new cart is quoted again";
  // The host's cart is already cart-b, so the answer is made for it; a quote for cart-a would be
  // ignored.
  w.answerQuote("LINK10");
  EXPECT_EQ(w.events.back().source, "requote");
  EXPECT_EQ(w.events.back().kind, "link");
  EXPECT_EQ(w.events.back().cartKey, "cart-b");
}

// Runs one code through three requests: the tap, the re-quote for the new cart and the retry. The
// kind of refusal decides what follows: promo_price_changed may pass later and leaves the code
// with a retry button, while promo_not_found is final and drops it.
TEST(PromoCodeFieldTest, ARequoteThatMayPassKeepsTheCodeForARetryAndAFinalOneDropsIt) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.show();
  w.type("spring20");
  w.rebuild();
  w.tap(PromoCodeField::kApplyKey);
  w.answerQuote("SPRING20");
  w.rebuild();

  w.cartKey = "cart-b";  // another payment method
  w.rebuild();
  ASSERT_EQ(w.requested.size(), 2u);
  w.refuse("promo_price_changed");
  w.rebuild();
  // For a refusal that may pass, the field shows its own text and not the message of the answer.
  EXPECT_EQ(w.textOf(PromoCodeField::kErrorKey), w.tr("promo_requote_failed"));
  ASSERT_TRUE(w.shows(PromoCodeField::kRetryKey));
  EXPECT_EQ(w.code, "SPRING20") << "the code stays";
  EXPECT_EQ(w.events.back(), (PromoApplyEvent{"SPRING20", "cart-b", "manual", "requote", false, "promo_price_changed"}));

  w.tap(PromoCodeField::kRetryKey);
  ASSERT_EQ(w.requested.size(), 3u);
  w.refuse("promo_not_found");
  // onDropped has cleared World's code, and this rebuild passes the empty code to the field. That
  // change must not wipe the text explaining the drop, which is the user's one sign of why the
  // code went.
  w.rebuild();
  EXPECT_EQ(w.drops, 1) << "the host forgets the dropped code";
  EXPECT_EQ(w.events.back().source, "retry");
  EXPECT_EQ(w.textOf(PromoCodeField::kErrorKey),
            w.tr("promo_removed_for_order", {{"code", "SPRING20"}, {"reason", "text of promo_not_found"}}));
  EXPECT_FALSE(w.shows(PromoCodeField::kRetryKey));
  EXPECT_EQ(w.screen.tester().widget<ui::TextField>(ui::find::byKey(key(PromoCodeField::kCodeKey))).props.controller->text(), "");
  EXPECT_TRUE(w.shows(PromoCodeField::kErrorKey)) << "the drop text stays when the host clears its code";
}

TEST(PromoCodeFieldTest, TypingWhileAQuoteRunsMakesItsAnswerCountForNothing) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.show();
  w.type("first1");
  w.rebuild();
  w.tap(PromoCodeField::kApplyKey);
  w.type("second2");
  EXPECT_EQ(ui::find::byType<ui::CircularProgressIndicator>().count(), 0) << "busy ends at once";
  // The request for FIRST1 is still open and is answered after the edit. Typing has moved the
  // generation on, so the answer reaches neither onQuote nor onApplied, although it is a success.
  w.answerQuote("FIRST1");
  w.rebuild();
  EXPECT_EQ(w.quote, nullptr);
  EXPECT_TRUE(w.events.empty()) << "a stale answer sends no event";
  EXPECT_FALSE(w.shows(PromoCodeField::kAppliedKey));
}

TEST(PromoCodeFieldTest, AQuoteOfAnotherCartIsIgnoredWithoutAnEvent) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.show();
  w.type("spring20");
  w.rebuild();
  w.tap(PromoCodeField::kApplyKey);
  // The host is on cart-a and the quote says cart-z. The field must not hand over such a quote,
  // yet it has to end its busy state, or the user could not apply again.
  w.answerQuote("SPRING20", std::string("cart-z"));
  EXPECT_EQ(w.quote, nullptr);
  EXPECT_TRUE(w.events.empty());
  EXPECT_TRUE(w.enabled(PromoCodeField::kApplyKey)) << "not busy any more";
}

TEST(PromoCodeFieldTest, ARefusedCodeHeldByAnOrderShowsTheBlockNotice) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.show();
  w.type("spring20");
  w.rebuild();
  w.tap(PromoCodeField::kApplyKey);
  // The PromoBlock in the details is what the notice is built from; its order and reason also give
  // the notice its open button.
  w.refuse("promo_checkout_pending", PromoBlock("4711", w.now() + 30min, "unpaid_order"));
  ASSERT_TRUE(w.shows(PromoBlockNotice::kNoticeKey));
  EXPECT_TRUE(w.shows(PromoBlockNotice::kOpenKey));
  EXPECT_FALSE(w.shows(PromoCodeField::kErrorKey)) << "the notice replaces the error text";
  EXPECT_EQ(w.events.back().reason, "promo_checkout_pending");
}

TEST(PromoCodeFieldTest, AHiddenLinkCodeIsDroppedOnlyForARequote) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.code = "START20";
  w.autoApply = true;
  // The check stands for a host with a 12-month term, for which START20 is hidden. The first link
  // apply goes out regardless; after the change of cart the check comes before the request, so the
  // count stays at 1 and the code is dropped without asking the server.
  w.hiddenForTerm = [](const std::string& c) { return promoHiddenForTerm(c, 12); };
  w.show();
  ASSERT_EQ(w.requested.size(), 1u) << "a first link apply does not ask the check";
  w.answerQuote("START20");
  w.cartKey = "cart-annual";
  w.rebuild();
  EXPECT_EQ(w.requested.size(), 1u);
  EXPECT_EQ(w.drops, 1);
  EXPECT_EQ(w.textOf(PromoCodeField::kErrorKey), w.tr("promo_removed_for_term", {{"code", "START20"}}));
}

TEST(PromoCodeFieldTest, AQuoteHandedInLaterIsWithdrawnAtItsExpiry) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World w(english());
  w.show();
  w.code = "SPRING20";
  // The quote comes from the host and not from an apply, so the field has to start watching the
  // expiry when the prop arrives.
  w.quote = std::make_shared<const PromoQuote>(
      quoteOf(json::Json{{"expires_at", time::formatIso8601(w.now() + 10min)}}, "cart-a", w.now()));
  w.rebuild();
  ASSERT_TRUE(w.shows(PromoCodeField::kAppliedKey));
  // After 9 minutes the quote still has almost a minute left. The next 61 seconds bring the total
  // to 10 min 1 s, just past the expiry, and the field clears the host's quote through onQuote.
  w.screen.tester().pump(9min);
  EXPECT_NE(w.quote, nullptr);
  w.screen.tester().pump(61s);
  w.settle();
  EXPECT_EQ(w.quote, nullptr);
  w.rebuild();
  EXPECT_EQ(w.textOf(PromoCodeField::kErrorKey), w.tr("promo_quote_expired"));
}

TEST(PromoCodeFieldTest, TheControllerAppliesOnlyThroughAnAttachedIdleField) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  auto controller = std::make_shared<PromoCodeFieldController>();
  EXPECT_FALSE(controller->applyChip("SPRING20")) << "no field attached";
  World w(english());
  w.controller = controller;
  w.show();
  EXPECT_FALSE(controller->applyChip("  "));
  // The code is trimmed and upper-cased before the request, so " spring20 " is sent as SPRING20. A
  // blank code is refused with false and sends nothing.
  EXPECT_TRUE(controller->applyChip(" spring20 "));
  EXPECT_EQ(w.requested, std::vector<std::string>{"SPRING20"});
  // busy is updated after the frame in which the state changed, so a frame has to pass before it
  // can be read.
  w.settle();
  EXPECT_TRUE(controller->busy.value()) << "the busy state follows after the frame";
  EXPECT_FALSE(controller->applyChip("OTHER1")) << "busy";
  w.answerQuote("SPRING20");
  EXPECT_FALSE(controller->busy.value());
  EXPECT_EQ(w.events.back().kind, "chip");
  w.locked = true;
  w.rebuild();
  EXPECT_FALSE(controller->applyChip("OTHER1")) << "the host is locked";
}

// ---- the block notice ----

struct NoticeWorld {
  // Shows the notice alone, without a field or host; the block and the opener come straight from
  // the test.
  explicit NoticeWorld(const ScreenLook& look) : screen(look, {420, 360}) {}
  ~NoticeWorld() {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
  void show(PromoBlock block, PromoBlockOpener open) {
    screen.show(ui::ColoredBox::create(
        {.color = KorvelPalette::base,
         .child = ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                       .child = ui::Column::create({.children = {PromoBlockNotice::create(
                                                                        {.block = std::move(block),
                                                                         .onOpen = std::move(open),
                                                                         .placement = "promo_field"})}})})}));
    screen.tester().pump(50ms);
  }
  time::WallTime now() { return screen.tester().clock().wallNow(); }
  bool showsText(const std::string& text) const { return ui::find::text(text).exists(); }
  std::string reserved(const std::string& time) const {
    return screen.texts()->tr("promo_pending_reserved", {{"time", time}});
  }
  AppScreen screen;
};

// Turns each plain space into a no-break space, as the notice does within its time text; the
// finder compares whole strings, so a plain space would not match. Going byte by byte is fine for
// UTF-8, because the byte of a space never occurs inside a longer character.
std::string unbreakable(std::string text) {
  std::string out;
  for (char c : text) out += c == ' ' ? std::string("\u00a0") : std::string(1, c);
  return out;
}

TEST(PromoBlockNoticeTest, TheReservationTextFollowsTimeUntilItEnds) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  NoticeWorld w(english());
  w.show(PromoBlock("4711", w.now() + 30min, std::nullopt), nullptr);
  const auto minutes = [&](int n) {
    return w.reserved(unbreakable(w.screen.texts()->tr("promo_time_min", {{"n", std::to_string(n)}})));
  };
  EXPECT_TRUE(w.showsText(minutes(30)));
  EXPECT_FALSE(ui::find::byKey(key(PromoBlockNotice::kOpenKey)).exists()) << "no open callback, no button";
  // The notice refreshes at intervals, so its text may be up to 20 s old. Both ends of that range
  // read 29: about 29 min are left after 60 s, and about 28 min 40 s after 80 s.
  w.screen.tester().pump(80s);
  EXPECT_TRUE(w.showsText(minutes(29))) << "refreshed within 20 s";
  // Now 30 min 20 s have passed in all, so the reservation has ended and the text without a time
  // takes over.
  w.screen.tester().pump(29min);
  EXPECT_TRUE(w.showsText(w.screen.texts()->tr("promo_pending_reserved_notime")));
}

TEST(PromoBlockNoticeTest, OpeningIgnoresASecondTapAndShowsTheFailure) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  NoticeWorld w(english());
  int opens = 0;
  async::Completer<std::optional<std::string>> pending;
  // The opener reads pending at each call, so giving that variable a new completer changes what
  // the next tap waits for.
  w.show(PromoBlock(std::nullopt, std::nullopt, "unpaid_order"), [&](const PromoBlock&) {
    ++opens;
    return pending.future();
  });
  EXPECT_TRUE(w.showsText(w.screen.texts()->tr("promo_pending_reserved_notime")));
  ASSERT_TRUE(ui::find::byKey(key(PromoBlockNotice::kOpenKey)).exists()) << "an unpaid order opens without an id";
  w.screen.tester().tap(ui::find::byKey(key(PromoBlockNotice::kOpenKey)));
  w.screen.tester().pump(50ms);
  // The first open is still waiting for its answer, so this tap must not call the opener again.
  w.screen.tester().tap(ui::find::byKey(key(PromoBlockNotice::kOpenKey)));
  w.screen.tester().pump(50ms);
  EXPECT_EQ(opens, 1);
  // A text in the result is a failure message to show as it stands; an empty optional carries no
  // message.
  pending.complete(std::optional<std::string>("The order is gone"));
  w.screen.tester().pump(50ms);
  EXPECT_EQ(w.screen.tester().widget<ui::Text>(ui::find::byKey(key(PromoBlockNotice::kFailureKey))).props.data,
            "The order is gone");

  async::Completer<std::optional<std::string>> failing;
  // Both variables now share one state, and the second tap waits on it. That tap gets through
  // because the first open has finished, which is why opens reaches 2.
  pending = failing;
  w.screen.tester().tap(ui::find::byKey(key(PromoBlockNotice::kOpenKey)));
  w.screen.tester().pump(50ms);
  failing.completeError(std::make_exception_ptr(std::runtime_error("boom")));
  w.screen.tester().pump(50ms);
  EXPECT_EQ(opens, 2);
  // An open that ends in an error shows the general text; the exception's own "boom" must not
  // reach the user.
  EXPECT_EQ(w.screen.tester().widget<ui::Text>(ui::find::byKey(key(PromoBlockNotice::kFailureKey))).props.data,
            w.screen.texts()->tr("promo_pending_open_failed"));
}

// ---- screenshots ----

void shoot(const std::string& name, const std::function<void(World&)>& arrange) {
  // Each look gets a World of its own, so no code, quote or open request carries over from the
  // look before.
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    World w(look);
    arrange(w);
    for (int i = 0; i < 4; ++i) w.screen.tester().pump(100ms);
    w.screen.waitForImages();
    std::cout << "screenshot: " << w.screen.screenshot(name) << "\n";
    w.screen.expectCleanAssets();
  }
}

TEST(PromoCodeFieldScreens, EveryState) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  shoot("promo_field_idle", [](World& w) {
    // The second offer has no name, so the picture covers an offer with just a code and a
    // percentage too.
    w.offers = std::vector<json::Json>{json::Json{{"code", "SPRING20"}, {"name", "Spring sale"}, {"percent", 20}},
                                       json::Json{{"code", "YEAR25"}, {"percent", 25}}};
    w.show();
  });
  shoot("promo_field_busy", [](World& w) {
    // The untapped request is left unanswered on purpose, which keeps the field busy for the
    // picture.
    w.code = "SPRING20";
    w.autoApply = true;
    w.show();
  });
  shoot("promo_field_applied", [](World& w) {
    w.show();
    w.code = "SPRING20";
    // The checkout amounts are in another currency than the quote, so the picture includes today's
    // charge and the next payment in RUB: 67400 is 674.00 and 89900 is 899.00.
    w.quote = std::make_shared<const PromoQuote>(quoteOf(
        json::Json{{"next_minor", 999}, {"term_months", 1}, {"checkout_total_minor", 67400}, {"checkout_currency", "RUB"},
                   {"checkout_next_minor", 89900}, {"expires_at", time::formatIso8601(w.now() + 15min)}},
        "cart-a", w.now()));
    w.rebuild();
  });
  shoot("promo_field_refused", [](World& w) {
    w.show();
    w.type("OLDCODE");
    w.rebuild();
    w.tap(PromoCodeField::kApplyKey);
    // Answers directly instead of through refuse(), so that the picture shows the real localized
    // message and not "text of promo_expired".
    w.answer(DataOrFailure<PromoQuote>::expected(w.tr("promo_expired"), "promo_expired"));
  });
  shoot("promo_field_retry", [](World& w) {
    w.code = "LINK10";
    w.autoApply = true;
    w.show();
    w.answerQuote("LINK10");
    w.cartKey = "cart-b";
    w.rebuild();
    w.refuse("promo_price_changed");
  });
  shoot("promo_field_blocked", [](World& w) {
    w.show();
    w.type("SPRING20");
    w.rebuild();
    w.tap(PromoCodeField::kApplyKey);
    // 75 minutes puts the reservation above one hour, a longer time than the 30 minutes in the
    // notice's own pictures.
    w.answer(DataOrFailure<PromoQuote>::expected(w.tr("promo_checkout_pending"), "promo_checkout_pending",
                                                 PromoBlock("4711", w.now() + 75min, "unpaid_order")));
  });
}

TEST(PromoBlockNoticeScreens, WithAndWithoutTime) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    {
      NoticeWorld w(look);
      w.show(PromoBlock("4711", w.now() + 30min, "unpaid_order"),
             [](const PromoBlock&) { return async::makeReadyFuture(std::optional<std::string>()); });
      w.screen.waitForImages();
      std::cout << "screenshot: " << w.screen.screenshot("promo_block_notice_time") << "\n";
      w.screen.expectCleanAssets();
    }
    {
      // The inner blocks end the first NoticeWorld before this one starts, so the two screens
      // never exist side by side.
      NoticeWorld w(look);
      w.show(PromoBlock(std::nullopt, std::nullopt, "unpaid_order"),
             [](const PromoBlock&) { return async::makeReadyFuture(std::optional<std::string>("The order could not be found")); });
      w.screen.tester().tap(ui::find::byKey(key(PromoBlockNotice::kOpenKey)));
      w.screen.tester().pump(50ms);
      w.screen.tester().pump(50ms);
      w.screen.waitForImages();
      std::cout << "screenshot: " << w.screen.screenshot("promo_block_notice_failed") << "\n";
      w.screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
