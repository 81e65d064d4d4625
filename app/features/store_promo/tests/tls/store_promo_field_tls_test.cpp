// The store promo field in the widget tester against the local HTTPS backend over real TLS:
// what a code typed reaches the caller and the backend as, an accepted code where no app
// store exists ending with "store_offer_changed", a refusal that names the cart listing the
// plans the code fits (or none, with the caller's own finder), the field's limits, a cart
// that cannot take a store promo, a remembered code at start, and screenshots in English
// and Arabic. Answers come in real time; the field's frames run on the tester's virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/store_promo/store_promo_field.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/service_api/billing/promo_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::PromoRoutes;
using korvel::testing::backend::refusal;
using korvel::testing::backend::success;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// What the field told its caller, in order.
struct Told {
  // One entry for each onCodeChanged call, so the last entry is what the caller holds now.
  std::vector<std::string> codes;
  // A none entry records that onOffer was called with no offer, which an empty list would not tell
  // apart from no call at all.
  std::vector<std::optional<StoreOffer>> offers;
  std::vector<bool> pending;
  std::vector<json::Json> plans;
};

// Holds one screen at a time and one record of callbacks. A test that opens the field again
// unmounts and resets the old screen first, and clears `told` itself when it compares whole lists,
// because open() only appends to it.
class StorePromoFieldTlsTest : public testing::SignedInTlsTest {
 protected:
  // Unmounts the field while `told` and the backend are still there, since the field's callbacks
  // point into this fixture. The screen is null when the test was skipped or already reset it. The
  // translate hook is process-wide and holds this screen's texts, so it is cleared before the next
  // test could use it.
  void TearDown() override {
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      screen.reset();
    }
    MyAPI::hooks().translate = nullptr;
    SignedInTlsTest::TearDown();
  }

  PromoRoutes& promo() { return server->serviceApi().module<PromoRoutes>(); }

  // The field with every callback recorded in `told`; `props` fills the rest.
  void open(StorePromoFieldProps props, ScreenLook look = {"en", 1}) {
    // make_unique builds the new screen before the assignment destroys a previous one, so two
    // would overlap if the caller had not reset the old one.
    screen = std::make_unique<AppScreen>(look, ui::Size{420, 560});
    // The backend client takes its error texts from the same source as tr(), so an error on screen
    // can be compared with tr(key) in whichever language the look has.
    MyAPI::hooks().translate = [texts = screen->texts()](std::string_view k) { return texts->tr(std::string(k)); };
    // Only an empty tier is filled in. The three recording callbacks below replace whatever the
    // props held, while onPlanChosen and findPlans pass through as the test set them.
    if (props.tier.empty()) props.tier = "personal";
    props.onCodeChanged = [this](const std::string& code) { told.codes.push_back(code); };
    props.onOffer = [this](const std::optional<StoreOffer>& offer) { told.offers.push_back(offer); };
    props.onPending = [this](bool pending) { told.pending.push_back(pending); };
    screen->show(ui::Padding::create({.padding = ui::EdgeInsets::all(16), .child = StorePromoField::create(std::move(props))}));
    // The calls the field makes on opening are recorded by the time this returns, so tests can
    // check `told` straight after open().
    screen->tester().pumpAndSettle();
  }
  // Kept apart from open() because the mere presence of onPlanChosen changes what the field shows:
  // without it there are no plan buttons and no find-plan button.
  void takePlans(StorePromoFieldProps& props) {
    props.onPlanChosen = [this](const json::Json& plan) { told.plans.push_back(plan); };
  }
  // Needed wherever an answer from the backend is awaited: it arrives in real time, which pumping
  // frames on the virtual clock alone does not wait for. Assert the result, since the limit can
  // end the wait before `done` holds.
  bool settle(const std::function<bool()>& done) {
    return screen_testing::settleWithNetwork(screen->tester(), done, {.limit = std::chrono::seconds(30)});
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).exists(); }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen->texts()->tr(k, args); }
  // Replaces the whole text instead of appending: typing "spring20 " after "   " leaves exactly
  // "spring20 ". The single pump rebuilds the field so that the checks after it see the new state.
  void type(const std::string& text) {
    screen->tester().enterText(find::byKey(key(StorePromoField::kCodeKey)), text);
    screen->tester().pump();
  }
  // A button is enabled when it has an onPressed handler. This reads the widget as last built, so
  // a frame must be pumped after a change before asking.
  bool applyEnabled() {
    return static_cast<bool>(screen->tester().widget<ui::TextButton>(find::byKey(key(StorePromoField::kApplyKey))).props.onPressed);
  }
  // Pumps one frame and does not wait for the answer, which leaves the busy state visible to the
  // caller.
  void apply() {
    screen->tester().tap(find::byKey(key(StorePromoField::kApplyKey)));
    screen->tester().pump();
  }
  // Reads the raw text from the input's controller, in contrast to `told.codes`, which holds the
  // trimmed, upper-case form. It relies on the field having a single EditableText.
  std::string fieldText() {
    return screen->tester().widget<ui::EditableText>(find::byType<ui::EditableText>()).props.controller->text();
  }
  // None means the error widget is absent, so has_value() can serve as a condition to wait on.
  std::optional<std::string> errorShown() {
    if (!shows(StorePromoField::kErrorKey)) return std::nullopt;
    return screen->tester().widget<ui::Text>(find::byKey(key(StorePromoField::kErrorKey))).props.data;
  }
  // The refusals logged on the current screen; a new screen starts a new count, which lets each
  // case of a loop expect exactly one line.
  std::vector<std::string> results() {
    std::vector<std::string> out;
    for (const std::string& line : screen->logs().formatted()) {
      if (line.find("ui_action action=store_promo_result") != std::string::npos) out.push_back(line);
    }
    return out;
  }

  // Members are destroyed in reverse order, `told` before `screen`, so the field must already be
  // unmounted by TearDown when that happens.
  std::unique_ptr<AppScreen> screen;
  Told told;
};

TEST_F(StorePromoFieldTlsTest, AnAcceptedCodeWhereNoStoreExistsEndsWithTheOfferChanged) {
  if (!active) GTEST_SKIP();
  KORVEL_REQUIRE_PROGRAM_FONTS();
  open({.productId = "korvel.sub.12m", .pricingId = "12"});
  // Comparing the whole list also proves that opening made exactly one call.
  EXPECT_EQ(told.offers, (std::vector<std::optional<StoreOffer>>{std::nullopt})) << "opening drops a held offer";
  EXPECT_EQ(told.pending, (std::vector<bool>{false}));
  type("   ");
  EXPECT_FALSE(applyEnabled()) << "a code of spaces counts as empty";
  EXPECT_EQ(told.pending.back(), false);

  // The answer names product, base plan and offer, so the failure that follows comes from the
  // store catalogue and not from the reply.
  promo().queueAnswer(PromoRoutes::kStoreOfferRoute,
                      success({{"product_id", "korvel.sub.12m"}, {"base_plan_id", "p12m"}, {"offer_id", "spring"}}));
  type("spring20 ");
  EXPECT_EQ(told.codes.back(), "SPRING20");
  EXPECT_EQ(fieldText(), "spring20 ") << "the input keeps what was typed";
  EXPECT_EQ(told.pending.back(), true);
  ASSERT_TRUE(applyEnabled());
  apply();
  EXPECT_FALSE(applyEnabled()) << "busy";
  EXPECT_TRUE(find::text(tr("promo_checking")).exists());
  ASSERT_TRUE(settle([&] { return errorShown().has_value(); }));
  EXPECT_EQ(errorShown(), tr("store_offer_changed"));
  ASSERT_EQ(promo().received(PromoRoutes::kStoreOfferRoute).size(), 1u);
  // The exact text pins the types as well: the pricing id "12" goes out as the number 12, and
  // "spring20 " as "SPRING20".
  EXPECT_EQ(promo().received(PromoRoutes::kStoreOfferRoute).at(0).dump(),
            R"({"code":"SPRING20","product_id":"korvel.sub.12m","pricing_id":12,"platform":"google","environment":"production"})");
  for (const std::optional<StoreOffer>& offer : told.offers) EXPECT_FALSE(offer) << "no offer is handed on";
  EXPECT_EQ(told.pending.back(), false);
  EXPECT_TRUE(applyEnabled()) << "no longer busy";
  EXPECT_TRUE(results().empty()) << "an accepted code records no refusal";
  screen->screenshot("store_promo_field_offer_changed");

  // A reply without its offer's ids is no usable answer.
  promo().queueAnswer(PromoRoutes::kStoreOfferRoute, success({{"product_id", "korvel.sub.12m"}, {"offer_id", "spring"}}));
  // The code is still in the input, so it is applied again without typing. The wait compares the
  // text because the earlier error could already satisfy has_value().
  apply();
  ASSERT_TRUE(settle([&] { return errorShown() == tr("promo_unavailable"); }));
}

TEST_F(StorePromoFieldTlsTest, ARefusalThatNamesTheCartListsThePlansTheCodeFits) {
  if (!active) GTEST_SKIP();
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // plansShown also decides whether a plans answer is queued. It is 0 for two different reasons:
  // the caller's finder returns nothing, or the refusal leads to no lookup.
  struct Case {
    std::string why;
    std::string tier;
    bool ownFinder;
    std::string errorCode;
    std::size_t plansShown;
  } cases[] = {
      {"the subscription page", "personal", false, "promo_period_ineligible", 2},
      {"the gift page's finder", "gift", true, "promo_period_ineligible", 0},
      {"a refusal of the code itself", "shared", false, "promo_not_found", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Cleared so that the single chosen plan expected below is this case's own.
    told = {};
    promo().queueAnswer(PromoRoutes::kStoreOfferRoute, refusal(409, c.errorCode, "no"));
    if (c.plansShown > 0) {
      promo().queueAnswer(PromoRoutes::kPlansRoute,
                          success(json::Json::array({{{"months", 6}, {"mode", "subscription"}, {"product_id", "korvel.sub.6m"}},
                                                     {{"months", 12}, {"mode", "one_time"}}})));
    }
    // The backend keeps requests from earlier cases, so the check further down compares with this
    // count instead of a fixed number.
    const std::size_t plansAsked = promo().received(PromoRoutes::kPlansRoute).size();
    std::vector<std::string> found;
    StorePromoFieldProps props{.tier = c.tier, .productId = "korvel.sub.1m", .pricingId = "1"};
    takePlans(props);
    if (c.ownFinder) {
      props.findPlans = [&found](const std::string& code) {
        found.push_back(code);
        return toolkit::async::makeReadyFuture(std::vector<json::Json>{});
      };
    }
    open(std::move(props));
    type("spring20");
    apply();
    // An error alone could be seen while the plan lookup is still running; Apply being enabled
    // again shows that the field has left busy.
    ASSERT_TRUE(settle([&] { return errorShown().has_value() && applyEnabled(); }));
    const std::string shownText = c.errorCode == "promo_not_found" ? tr("promo_not_found") : tr("promo_unavailable");
    EXPECT_EQ(errorShown(), shownText) << "the backend client knows no text of its own for a period refusal";
    ASSERT_EQ(results().size(), 1u);
    EXPECT_NE(results()[0].find("action=store_promo_result tier=" + c.tier + " platform=apple result=" + c.errorCode),
              std::string::npos)
        << results()[0];
    // One more plans request in the first case only: the gift case asks its own finder instead,
    // and "promo_not_found" asks nobody.
    EXPECT_EQ(promo().received(PromoRoutes::kPlansRoute).size(), plansAsked + (c.plansShown > 0 ? 1 : 0));
    EXPECT_EQ(found, c.ownFinder ? std::vector<std::string>{"SPRING20"} : std::vector<std::string>{});
    // One index beyond the longest list is checked: with 2 plans, buttons 0 and 1 exist and 2 does
    // not.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shows(StorePromoField::planKey(i)), i < c.plansShown) << i;
    if (c.plansShown > 0) {
      // The mode "subscription" is labelled with "auto_renewal", and "one_time" below with
      // "one_time_purchase".
      EXPECT_TRUE(find::descendant(find::byKey(key(StorePromoField::planKey(0))),
                                   find::text(tr("promo_select_plan", {{"months", "6"}, {"mode", tr("auto_renewal")}})))
                      .exists());
      EXPECT_TRUE(find::descendant(find::byKey(key(StorePromoField::planKey(1))),
                                   find::text(tr("promo_select_plan", {{"months", "12"}, {"mode", tr("one_time_purchase")}})))
                      .exists());
      screen->screenshot("store_promo_field_plans");
      screen->tester().tap(find::byKey(key(StorePromoField::planKey(0))));
      ASSERT_EQ(told.plans.size(), 1u);
      EXPECT_EQ(told.plans[0]["product_id"], "korvel.sub.6m");
    }
    EXPECT_EQ(told.pending.back(), false);
    // An edit returns the field to idle without plans or error.
    type("spring2");
    EXPECT_FALSE(errorShown());
    EXPECT_FALSE(shows(StorePromoField::planKey(0)));
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen.reset();
  }
}

TEST_F(StorePromoFieldTlsTest, TheFieldsLimitsAndACartThatCannotTakeTheCode) {
  if (!active) GTEST_SKIP();
  KORVEL_REQUIRE_PROGRAM_FONTS();
  open({.productId = "korvel.sub.1m", .pricingId = "1"});
  // Of 70 characters the first 64 stay and the last 6 are dropped.
  type(std::string(70, 'a'));
  EXPECT_EQ(fieldText(), std::string(64, 'a')) << "a 65th character cannot be typed";
  screen->tester().tap(find::byKey(key(StorePromoField::kRemoveKey)));
  screen->tester().pump();
  EXPECT_EQ(fieldText(), "");
  // Remove reports an empty code to the caller, so a code it remembered can be cleared too.
  EXPECT_EQ(told.codes.back(), "");
  EXPECT_EQ(told.pending.back(), false);
  EXPECT_FALSE(told.offers.back());
  EXPECT_FALSE(shows(StorePromoField::kFindPlanKey)) << "the caller takes no plans";

  // Each later row takes away one condition of the first, showing that the find-plan button needs
  // a code, a pricing id and a caller that takes plans, all together.
  struct Case {
    std::string why;
    bool plans;
    std::string pricingId;
    std::string typed;
    bool findPlanShown;
  } cases[] = {
      {"plans taken, a pricing and a code", true, "3", "spring20", true},
      {"no code typed", true, "3", "", false},
      {"no pricing id", true, "", "spring20", false},
      {"no plans taken", false, "3", "spring20", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    StorePromoFieldProps props{.productId = "korvel.sub.3m", .pricingId = c.pricingId,
                               .unsupportedNote = tr("promo_cart_unsupported")};
    if (c.plans) takePlans(props);
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen.reset();
    open(std::move(props));
    if (!c.typed.empty()) type(c.typed);
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(screen->tester().widget<ui::Text>(find::byKey(key(StorePromoField::kNoteKey))).props.data,
              tr("promo_cart_unsupported"));
    EXPECT_EQ(shows(StorePromoField::kFindPlanKey), c.findPlanShown);
  }
  // Taken before the field is opened again, so that the one request made by the find-plan button
  // can be counted.
  const std::size_t asked = promo().received(PromoRoutes::kPlansRoute).size();
  screen->tester().tap(find::byKey(key(StorePromoField::kApplyKey)));
  EXPECT_EQ(promo().received(PromoRoutes::kStoreOfferRoute).size(), 0u) << "Apply stays disabled";
  StorePromoFieldProps props{.productId = "korvel.sub.3m", .pricingId = "3", .unsupportedNote = tr("promo_cart_unsupported")};
  takePlans(props);
  screen->tester().pumpWidget(ui::SizedBox::create({}));
  screen.reset();
  open(std::move(props));
  type("spring20");
  screen->tester().tap(find::byKey(key(StorePromoField::kFindPlanKey)));
  // No plans answer is queued here; the list comes from what the backend's route replies by
  // itself.
  ASSERT_TRUE(settle([&] { return shows(StorePromoField::planKey(0)); }));
  EXPECT_EQ(promo().received(PromoRoutes::kPlansRoute).size(), asked + 1);
  // Unlike the offer check, the plan lookup sends no product id; the pricing id "3" again becomes
  // a number.
  EXPECT_EQ(promo().received(PromoRoutes::kPlansRoute).back().dump(),
            R"({"code":"SPRING20","pricing_id":3,"platform":"google","method":""})");
  EXPECT_EQ(told.pending.back(), false);
  screen->screenshot("store_promo_field_unsupported");
}

TEST_F(StorePromoFieldTlsTest, ARememberedCodeIsShownAndMustBeAppliedAgain) {
  if (!active) GTEST_SKIP();
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    // Without this the second language would append to the first one's calls and the one-element
    // lists below would not match.
    told = {};
    open({.productId = "korvel.sub.1m", .pricingId = "1", .initialCode = "SAVED10"}, look);
    EXPECT_EQ(fieldText(), "SAVED10");
    EXPECT_EQ(told.offers, (std::vector<std::optional<StoreOffer>>{std::nullopt}));
    // The opposite of opening without a code, which reports false: a remembered code is not
    // applied by itself, so it counts as pending.
    EXPECT_EQ(told.pending, (std::vector<bool>{true}));
    EXPECT_TRUE(applyEnabled());
    screen->screenshot("store_promo_field");
    screen->expectCleanAssets();
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen.reset();
  }
}

}  // namespace
}  // namespace korvel::app
