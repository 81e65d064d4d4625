// The link router and its two readers: every kind of incoming link reaches the one feature
// that owns it (and only that one), and hostile links (too long, a foreign scheme or host,
// tokens and codes of the wrong shape, a user part where none belongs) reach nobody. The
// share token waits in the preferences until the accept-share page clears it; the referral
// code waits with the source it came from, its plan and its promo.

#include "app/services/links/share_links.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/business/business_links.h"
#include "app/services/account/device_links.h"
#include "app/services/checkout/free_vpn_links.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/purchase_links.h"
#include "app/services/gifts/gift_links.h"
#include "app/services/links/referral_links.h"
#include "app/services/outside_servers/external_server_links.h"
#include "app/services/outside_servers/tests/connect_link_fixture.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {
namespace {

// Mixes both letter cases, digits, the underscore and the hyphen, so a reader that folded case or
// narrowed the alphabet would fail the cases built on it.
const std::string kToken = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-Zz";  // 40 characters
// The shortest share token accepted; the ShortToken case shows 31 characters refused.
const std::string kToken32(32, 'q');
// Long enough for a company invitation. The same link with the 40 characters of kToken reaches
// nobody, so the two kinds of token have different length rules.
const std::string kCompanyToken = kToken + "abc";  // 43 characters
// The longest share token accepted; the LongToken case shows 65 characters refused.
const std::string kToken64(64, 'Q');

// Where a routed link ended up.
enum class Owner { none, free, purchase, business, import, gift, share, device, referral };

// Turns owners into words so that a failed routing case prints names, not numbers. The switch has
// no default, which lets a compiler that checks enum switches report an enumerator added without a
// name; the return after it covers a value outside the enum.
const char* nameOf(Owner owner) {
  switch (owner) {
    case Owner::none: return "none";
    case Owner::free: return "free";
    case Owner::purchase: return "purchase";
    case Owner::business: return "business";
    case Owner::import: return "import";
    case Owner::gift: return "gift";
    case Owner::share: return "share";
    case Owner::device: return "device";
    case Owner::referral: return "referral";
  }
  return "?";
}

// One link and all that it may leave behind. Owners are compared as joined text, so a case with
// two owners has to list them in the order ownersNow() collects them: purchase before share, for
// instance.
struct RouteCase {
  const char* name;
  std::string link;
  std::vector<Owner> owners;  // in no order; empty: nobody
  // A case that leaves this out still asserts something: no promo may be pending after the link.
  std::optional<std::string> promo = std::nullopt;
  // googletest finds this by argument lookup and prints the case's name in a failure; without it
  // the struct would be shown as raw bytes.
  friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
};

// The link features are process-wide objects whose state outlives a test, so the fixture clears
// them on the way in and again on the way out. A new feature that can own a link needs its reset
// here, its value in Owner and its check in ownersNow().
class LinksWorld : public testing::AppLoopTest {
 protected:
  LinksWorld() {
    ShareLinks::instance().reset();
    DeviceLinks::instance().reset();
    // Comes after the reset, so the reset cannot undo it; device links then go by the fixture's
    // clock.
    DeviceLinks::instance().setClock(&clock);
    FreeVpnLinks::pending().setValue(false);
    // Called for its side effect: the taken link is dropped, so no purchase is pending when the
    // test begins.
    PurchaseLinks::take();
    GiftLinks::instance().pendingCode.setValue(std::nullopt);
    ExternalServerLinks::instance().reset();
    BusinessLinks::instance().reset();
  }
  // The body runs before the members and the base are destroyed, so the resets still have the
  // executor and its scope to work with.
  ~LinksWorld() override {
    BusinessLinks::instance().reset();
    ShareLinks::instance().reset();
    DeviceLinks::instance().reset();
    FreeVpnLinks::pending().setValue(false);
    PurchaseLinks::take();
    ExternalServerLinks::instance().reset();
  }

  // Looks at the pending state of every feature without taking anything, so a test can go on
  // reading the same state afterwards. Those that answer with a future are awaited. The result
  // follows the order of the checks, and the routing test relies on that order.
  std::vector<Owner> ownersNow() {
    std::vector<Owner> owners;
    if (FreeVpnLinks::pending().value()) owners.push_back(Owner::free);
    if (PurchaseLinks::pending().value()) owners.push_back(Owner::purchase);
    if (await(BusinessLinks::instance().pending())) owners.push_back(Owner::business);
    if (ExternalServerLinks::instance().pendingPayload.value()) owners.push_back(Owner::import);
    if (GiftLinks::instance().pendingCode.value()) owners.push_back(Owner::gift);
    if (await(ShareLinks::instance().pendingToken())) owners.push_back(Owner::share);
    if (DeviceLinks::instance().latest().value()) owners.push_back(Owner::device);
    if (await(ReferralLinks::instance().pendingCode())) owners.push_back(Owner::referral);
    return owners;
  }

  // Constructed after the base's executor and before the constructor body, so the resets there
  // already run in this scope.
  toolkit::async::Executor::Scope scope{executor};
};

// The leading colons pick googletest's namespace; plain testing:: here means the project's own
// test helpers.
class ShareLinksRouting : public LinksWorld, public ::testing::WithParamInterface<RouteCase> {};

// Sends one link through the router, then compares three things: who holds something, what the
// router returned and which promo is pending.
TEST_P(ShareLinksRouting, EachLinkReachesOnlyItsOwner) {
  const bool routed = await(ShareLinks::instance()._handleUri(GetParam().link));
  const std::vector<Owner> owners = ownersNow();
  // Both lists become text such as "purchase share ", so one comparison catches a missing owner,
  // an extra one and a different order, and prints both sides in words.
  std::string got;
  for (Owner o : owners) got += std::string(nameOf(o)) + " ";
  std::string want;
  for (Owner o : GetParam().owners) want += std::string(nameOf(o)) + " ";
  EXPECT_EQ(got, want);
  // The router's answer has to agree with the state: true when some feature took the link, false
  // when nobody did.
  EXPECT_EQ(routed, !GetParam().owners.empty());
  // Checked for refused links too. The gift case carries promo=spring20 and still expects no
  // pending promo, while ShareAndPromo expects it in capitals.
  EXPECT_EQ(await(PromoLinks::pending().future()), GetParam().promo);
}

const std::string kOwn = "https://korvelvpn.test";
// An outside server's connect link; only the import page may claim it.
std::string serverPayload() { return testing::payloadOf(testing::serverMembers("203.0.113.7", "[Interface]\nPrivateKey = t\n")); }

// Refused tokens mostly break one rule at a time. The dot and plus cases have 39 letters and one
// bad character, 40 in all, so length cannot be what refuses them. The encoded slash gives 43
// characters raw and 41 decoded, both allowed lengths. The cases past the bound append
// kMaxLinkBytes characters to a link that is otherwise good, so they stay too long if the constant
// changes. The NotUtf8 literal is split because a hex escape would swallow the digits 234 after
// it.
INSTANTIATE_TEST_SUITE_P(
    Links, ShareLinksRouting,
    ::testing::Values(
        RouteCase{"FreeTier", "korvelvpn://free", {Owner::free}},
        RouteCase{"Purchase", "korvelvpn://buy?plan=shared", {Owner::purchase}},
        RouteCase{"ServerImport", "korvelvpn://connect#" + serverPayload(), {Owner::import}},
        RouteCase{"ServerImportOnOwnHost", testing::siteLink(serverPayload()), {Owner::import}},
        // A gift link is the gifts feature's alone, promo and all.
        RouteCase{"GiftEvenWithAPromo", kOwn + "/gift/ABCD-2345-EFGH-6789?promo=spring20", {Owner::gift}},
        RouteCase{"GiftOnAppScheme", "korvelvpn://gift/ABCD-2345-EFGH-6789", {Owner::gift}},
        RouteCase{"ShareOnAppScheme", "korvelvpn://s/" + kToken, {Owner::share}},
        RouteCase{"ShareOnOwnHost", kOwn + "/s/" + kToken, {Owner::share}},
        RouteCase{"ShareInCapitals", "KORVELVPN://S/" + kToken, {Owner::share}},
        RouteCase{"ShareInTheQuery", kOwn + "/join?share_token=" + kToken, {Owner::share}},
        RouteCase{"ShareWithAUserPartStillCounts", "https://me@korvelvpn.test/s/" + kToken, {Owner::share}},
        RouteCase{"ShareWinsOverReferral", kOwn + "/s/" + kToken + "?ref=ABC234", {Owner::share}},
        RouteCase{"ShareAndPromo", kOwn + "/s/" + kToken + "?promo=spring20", {Owner::share}, "SPRING20"},
        RouteCase{"PurchaseWithAnInvitation", "korvelvpn://buy?plan=shared&share_token=" + kToken,
                  {Owner::purchase, Owner::share}},
        // A company invitation goes to the invitation screen and to nothing after it, not
        // even a promo or a share token it also carries.
        RouteCase{"CompanyInvitation", "korvelvpn://business/join?token=" + kCompanyToken, {Owner::business}},
        RouteCase{"CompanyInvitationOnOwnHost",
                  kOwn + "/business/join?token=" + kCompanyToken + "&share_token=" + kToken + "&promo=spring20",
                  {Owner::business}},
        RouteCase{"CompanyInvitationWithAShortToken", "korvelvpn://business/join?token=" + kToken, {}},
        RouteCase{"Device", kOwn + "/link?code=abcd-efgh", {Owner::device}},
        RouteCase{"ReferralOnOwnHost", kOwn + "/r/abc234", {Owner::referral}},
        RouteCase{"ReferralOnAppScheme", "korvelvpn://r/ABC234", {Owner::referral}},
        RouteCase{"ReferralWithPromo", kOwn + "/?ref=ABC234&promo=friend25", {Owner::referral}, "FRIEND25"},
        // Hostile or foreign links reach nobody.
        RouteCase{"LinkPastTheBound", "korvelvpn://connect#" + serverPayload() + std::string(ShareLinks::kMaxLinkBytes, 'A'), {}},
        RouteCase{"PurchasePastTheBound", "korvelvpn://buy?plan=shared&pad=" + std::string(ShareLinks::kMaxLinkBytes, 'a'), {}},
        RouteCase{"Oversize", kOwn + "/s/" + kToken + "?pad=" + std::string(600, 'a'), {}},
        RouteCase{"ForeignScheme", "ftp://korvelvpn.test/s/" + kToken, {}},
        RouteCase{"ScriptScheme", "javascript:alert(1)//s/" + kToken, {}},
        RouteCase{"ForeignHost", "https://evil.test/s/" + kToken, {}},
        RouteCase{"LookalikeHost", "https://korvelvpn.test.evil.test/r/ABC234", {}},
        RouteCase{"ShortToken", "korvelvpn://s/" + std::string(31, 'a'), {}},
        RouteCase{"LongToken", "korvelvpn://s/" + std::string(65, 'a'), {}},
        RouteCase{"TokenWithADot", "korvelvpn://s/" + std::string(39, 'a') + ".", {}},
        RouteCase{"TokenWithAPlus", kOwn + "/s/" + std::string(39, 'a') + "+", {}},
        RouteCase{"TokenWithALineBreak", "korvelvpn://s/" + kToken + "\r\nX", {}},
        RouteCase{"TokenWithAnEncodedNul", "korvelvpn://s/" + kToken + "%00", {}},
        RouteCase{"TokenWithAnEncodedSlash", kOwn + "/s/" + std::string(20, 'a') + "%2F" + std::string(20, 'b'), {}},
        RouteCase{"NotUtf8", "korvelvpn://r/ABC\xff\xfe" "234", {}},
        RouteCase{"ReferralWithAUserPart", "https://me@korvelvpn.test/r/ABC234", {}},
        RouteCase{"ReferralTooDeep", kOwn + "/x/r/abc234", {}},
        RouteCase{"ReferralBadAlphabet", kOwn + "/r/ABC0EF", {}},
        RouteCase{"ReferralOnForeignHost", "https://evil.test/?ref=ABC234", {}},
        RouteCase{"Nothing", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An absent link is a different input from the empty text in the case Nothing; both have to end
// with false and no owner.
TEST_F(LinksWorld, NoLinkAtAllRoutesNowhere) {
  EXPECT_FALSE(await(ShareLinks::instance()._handleUri(std::nullopt)));
  EXPECT_TRUE(ownersNow().empty());
}

// Follows one token through its life: stored, replaced by a newer one, cleared, with a listener
// noting each change.
TEST_F(LinksWorld, TheShareTokenWaitsUntilClearedAndIsAnnounced) {
  std::vector<std::optional<std::string>> announced;
  // The handle has to stay in a named variable, since the listener lasts only as long as it does.
  // It is declared after the vector and so goes first, which keeps the captured reference valid.
  auto listening = ShareLinks::instance().pendingInvite.addScopedListener(
      [&] { announced.push_back(ShareLinks::instance().pendingInvite.value()); });
  await(ShareLinks::instance()._handleUri("korvelvpn://s/" + kToken32));
  // Pasted text without a scheme goes through the router as well, and the blanks around it are
  // trimmed.
  await(ShareLinks::instance()._handleUri("  share_token=" + kToken64 + "  "));
  EXPECT_EQ(await(ShareLinks::instance().pendingToken()), kToken64) << "a newer token replaces the older";
  await(ShareLinks::instance().clearPendingToken());
  EXPECT_EQ(await(ShareLinks::instance().pendingToken()), std::nullopt);
  // Three changes give three announcements in order. Clearing is announced as an empty value, and
  // the reads in between announce nothing.
  EXPECT_EQ(announced, (std::vector<std::optional<std::string>>{kToken32, kToken64, std::nullopt}));
}

TEST_F(LinksWorld, AReferralLinkKeepsItsSourcePlanAndPromo) {
  ReferralLinks& referral = ReferralLinks::instance();
  // Every part is normalised on the way in: ab-cd-ef loses its hyphens and becomes ABCDEF, Shared
  // becomes shared, and spring15 becomes SPRING15 with 15 percent read from its final digits.
  await(ShareLinks::instance()._handleUri(kOwn + "/r/ab-cd-ef?plan=Shared&promo=spring15"));
  EXPECT_EQ(await(referral.pendingCode()), "ABCDEF");
  // The source follows from the form of the link: the website's https address gives this value,
  // the app's own scheme gives "link" further down.
  EXPECT_EQ(await(referral.pendingSource()), "universal_link");
  EXPECT_EQ(await(referral.pendingPlan()), "shared");
  EXPECT_EQ(await(referral.pendingInvite()), (PendingInvite{.plan = "shared", .promoCode = "SPRING15", .percent = 15}));

  // A later link without a plan takes the earlier plan away; the app scheme is "link".
  const std::int64_t revision = referral.planRevision.value();
  await(ShareLinks::instance()._handleUri("korvelvpn://r/XYZ789"));
  EXPECT_EQ(await(referral.pendingCode()), "XYZ789");
  EXPECT_EQ(await(referral.pendingSource()), "link");
  EXPECT_EQ(await(referral.pendingPlan()), std::nullopt);
  // With neither plan nor promo in the newer link there is no invite at all, rather than one with
  // empty fields; the first link's promo does not linger.
  EXPECT_EQ(await(referral.pendingInvite()), std::nullopt);
  // Losing a plan counts as a change as well. The test asks only that the number grew, not by how
  // much.
  EXPECT_GT(referral.planRevision.value(), revision);
}

// The app-links plugin as the router sees it: a launch link and a listener.
class ScriptedAppLinks final : public plugins::AppLinks {
 public:
  // Has to be set before start(), because initialLink() copies it at the moment it is called.
  // Empty stands for a launch without a link.
  std::optional<std::string> launch;
  // Stays empty until the router registers itself, which lets the test see whether start() got
  // that far.
  LinkListener listener;
  toolkit::async::Future<std::optional<std::string>> initialLink() override { return toolkit::async::makeReadyFuture(launch); }
  void setLinkListener(LinkListener l) override { listener = std::move(l); }
  // A link that arrives before a listener is set is dropped, not queued.
  void receiveLink(std::string link) override {
    if (listener) listener(link);
  }
};

// Covers both ways a link gets in: the one the app was launched with and one received while it
// runs.
TEST_F(LinksWorld, StartHandlesTheLaunchLinkBeforeItCompletesThenListens) {
  auto plugin = std::make_shared<ScriptedAppLinks>();
  plugin->launch = kOwn + "/r/ABC234";
  // The router is given a function that returns the plugin, and this one shares ownership of the
  // test's object, so the test can inspect the very plugin the router uses. It has to be in place
  // before start().
  ShareLinks::instance().setAppLinks([plugin] { return plugin; });
  settle(ShareLinks::instance().start());
  EXPECT_EQ(await(ReferralLinks::instance().pendingCode()), "ABC234") << "the launch link's referral is in first";
  ASSERT_TRUE(plugin->listener);
  // Repeated calls return the same future, so the launch link is not handled a second time.
  EXPECT_EQ(ShareLinks::instance().start(), ShareLinks::instance().start()) << "once per process";

  plugin->receiveLink("korvelvpn://s/" + kToken);
  // receiveLink() returns nothing to wait on, so the executor is run until the routing it set off
  // has finished.
  executor.runUntilIdle();
  EXPECT_EQ(await(ShareLinks::instance().pendingToken()), kToken);
}

// An empty token means the text has to be refused.
struct TokenCase {
  const char* name;
  std::optional<std::string> text;
  std::optional<std::string> token;
  friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }
};

class ShareTokenText : public LinksWorld, public ::testing::WithParamInterface<TokenCase> {};

// Calls the reader directly, without the router, so a failure here points at the parsing and not
// at the choice of owner.
TEST_P(ShareTokenText, ReadsTheTokenOfLinksAndPastedTexts) {
  EXPECT_EQ(ShareLinks::tokenFromText(GetParam().text), GetParam().token);
}

// The app scheme counts only with the host s and a single segment after it, and the website only
// under /s/. WithAPlus again has an allowed length, 40, so its last character is what refuses it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShareTokenText,
    ::testing::Values(TokenCase{"Bare", "  " + kToken + " ", kToken}, TokenCase{"Pasted", "share_token=" + kToken, kToken},
                      TokenCase{"ShortestAndLongest", kToken32, kToken32}, TokenCase{"Longest", kToken64, kToken64},
                      TokenCase{"None", std::nullopt, std::nullopt}, TokenCase{"Blank", "   ", std::nullopt},
                      TokenCase{"AppSchemeOtherHost", "korvelvpn://x/" + kToken, std::nullopt},
                      TokenCase{"AppSchemeTwoSegments", "korvelvpn://s/a/" + kToken, std::nullopt},
                      TokenCase{"OwnHostOtherPath", kOwn + "/t/" + kToken, std::nullopt},
                      TokenCase{"Oversize", std::string(601, 'a'), std::nullopt},
                      TokenCase{"WithAPlus", std::string(39, 'a') + "+", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Plan and promo default to none, so a row that gives only a code also asserts that neither of the
// others is read from its text.
struct CodeCase {
  const char* name;
  std::optional<std::string> text;
  std::optional<std::string> code;
  std::optional<std::string> plan = std::nullopt;
  std::optional<std::string> promo = std::nullopt;
  friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }
};

class ReferralCodeText : public LinksWorld, public ::testing::WithParamInterface<CodeCase> {};

// The three readers each get the whole text, yet their answers are linked: plan=shared without a
// code yields no plan. The reverse does not hold, as an unknown plan or a promo of one letter is
// dropped and the code kept.
TEST_P(ReferralCodeText, ReadsTheCodeWithItsPlanAndPromo) {
  EXPECT_EQ(ReferralLinks::codeFromText(GetParam().text), GetParam().code);
  EXPECT_EQ(ReferralLinks::planFromText(GetParam().text), GetParam().plan);
  EXPECT_EQ(ReferralLinks::promoFromText(GetParam().text), GetParam().promo);
}

// Length and alphabet are tested apart: five and seventeen characters fail with permitted letters,
// while ABC0EF and ABCSEF have a good length and fail on the 0 and the S. The Oversize text holds
// a valid code but is 15 + 590 = 605 characters long, so it is refused whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReferralCodeText,
    ::testing::Values(CodeCase{"Hyphenated", "ab-cd-ef", "ABCDEF"}, CodeCase{"FiveLetters", "ABCDE", std::nullopt},
                      CodeCase{"Seventeen", "ABCDEFGHJKLMNPQRT", std::nullopt}, CodeCase{"Zero", "ABC0EF", std::nullopt},
                      CodeCase{"LetterS", "ABCSEF", std::nullopt}, CodeCase{"OwnPath", kOwn + "/r/abc234", "ABC234"},
                      CodeCase{"AppHost", "korvelvpn://r/ABC234", "ABC234"},
                      CodeCase{"AppAnyHostQuery", "korvelvpn://anything?ref=ABC234", "ABC234"},
                      CodeCase{"RefCodeWins", kOwn + "/?ref_code=ABC234&ref=XYZ789", "ABC234"},
                      CodeCase{"BareQuery", "ref=ABC234&plan=Shared&promo=friend25", "ABC234", "shared", "FRIEND25"},
                      CodeCase{"PlanWithoutCode", "plan=shared", std::nullopt},
                      CodeCase{"Oversize", "ref=ABC234&pad=" + std::string(590, 'a'), std::nullopt},
                      CodeCase{"UnknownPlan", kOwn + "/r/ABC234?plan=gold", "ABC234"},
                      CodeCase{"ShortPromo", kOwn + "/r/ABC234?promo=x", "ABC234"}),
    [](const auto& info) { return std::string(info.param.name); });

// The gift step asks the gifts feature's own reader and hands the text to it; a feature
// without a reader takes nothing.
TEST(ReferralNumbers, PercentOfAPromoCode) {
  // The percentage is the number that ends the code. Zero, a missing number and 125, which is more
  // than the whole price, all give no value instead of a clamped one.
  EXPECT_EQ(ReferralLinks::percentFromCode("FRIEND25"), 25);
  EXPECT_EQ(ReferralLinks::percentFromCode("FRIEND0"), std::nullopt);
  EXPECT_EQ(ReferralLinks::percentFromCode("FRIEND"), std::nullopt);
  EXPECT_EQ(ReferralLinks::percentFromCode("FRIEND125"), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
