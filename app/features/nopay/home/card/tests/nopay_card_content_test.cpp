// The home card's content by flow, stage and condition, read in the shipped English texts;
// the flow B/C start texts and row tail; the chip order and the keep label on a TV.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/home/card/nopay_bc_home_texts.h"
#include "app/features/nopay/home/card/nopay_card_content.h"
#include "app/utils/navigation/tv_device.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using Stage = NopayHomeStage;
using Accent = NopayAccent;

// Baseline which the cases copy and then change, so a case shows just the fields it is about. 754
// seconds is 12 * 60 + 34, hence "12:34" in the expected titles, and the exit yields "Finland ·
// Helsinki". A new value here shifts the expected texts of many tables below. No flow or bcView is
// set, and such views are expected to give flow A's cards.
NopayHomeView viewAt(Stage stage) {
  NopayHomeView v;
  v.stage = stage;
  v.minutes = 15;
  v.look = NopayTunnelLook::connected;
  v.remainingSeconds = 754;
  v.exit = NopayPlace{.country = "FI", .countryName = "Finland", .cityName = "Helsinki"};
  v.homeCountryName = "Kazakhstan";
  return v;
}

// The flow goes both into the view and into its bcView, so the two cannot disagree, and a flow the
// caller put into `bc` is overwritten. The bcView is a const snapshot behind a shared pointer: a
// view copied from the result shares it, so a case derived that way can change the view's own
// fields but not the B/C ones.
NopayHomeView withBc(NopayHomeView v, NopayFlow flow, NopayBcView bc = {}) {
  bc.flow = flow;
  v.flow = flow;
  v.bcView = std::make_shared<const NopayBcView>(bc);
  return v;
}

NopayChip chip(NopayCheckCategory category, NopayChipState state) { return {.category = category, .state = state}; }

class NopayCardContentTest : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test, so the texts are loaded again every time. The
  // expected strings below are literal English: a new wording in the shipped texts has to be
  // repeated here.
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    texts = screen_testing::shippedTexts("en");
  }
  // The test of the keep label turns the process into a TV through a static call. gtest runs
  // TearDown even after a failed assertion, so the TV wording cannot leak into a test that runs
  // later in the same process.
  void TearDown() override { TvDeviceTesting::reset(); }

  NopayCardContent content(const NopayHomeView& v) const { return nopayCardContent(v, *texts); }

  std::shared_ptr<const toolkit::l10n::Localizations> texts;
};

// The defaults describe a calm card, neither busy nor linked, so a case lists just what differs.
// An empty optional is a demand and not a gap: a status, detail or cta left out must be absent
// from the card. The tables use designated initializers, which have to follow this order of
// declaration.
struct Expect {
  Accent accent = Accent::normal;
  bool busy = false;
  std::string title;
  std::optional<std::string> status;
  std::optional<Accent> statusColor;
  std::optional<std::string> detail;
  bool detailLink = false;
  std::optional<std::string> cta;
};

// Uses EXPECT and not ASSERT, so one wrong field does not hide the others. The failure lines here
// are the same for every case; the caller's SCOPED_TRACE tells which one broke.
void expectContent(const NopayCardContent& c, const Expect& e) {
  EXPECT_EQ(c.accent, e.accent);
  EXPECT_EQ(c.busy, e.busy);
  EXPECT_EQ(c.title, e.title);
  EXPECT_EQ(c.status, e.status);
  // The colour matters only where a status is shown. A case without a status need not know which
  // colour the card carries.
  if (e.status) {
    EXPECT_EQ(c.statusColor, e.statusColor);
  }
  EXPECT_EQ(c.detail, e.detail);
  EXPECT_EQ(c.detailLink, e.detailLink);
  EXPECT_EQ(c.cta, e.cta);
}

// Many views are copied from the one before them, so the order of these steps counts: a field set
// on failedSingle also reaches failedPair and failedNear.
TEST_F(NopayCardContentTest, FlowAContentByStage) {
  NopayHomeView perm = viewAt(Stage::offer);
  perm.permissionDenied = true;
  NopayHomeView approval = viewAt(Stage::offer);
  // The issue arrives as a text code. Approval and location both turn the offer into a warning
  // card with "Try again", but of the two just the approval card makes its detail a link.
  approval.sysextIssue = "sysext_approval";
  NopayHomeView location = viewAt(Stage::offer);
  location.sysextIssue = "sysext_location";
  NopayHomeView signedOffer = viewAt(Stage::offer);
  // Signing in changes one phrase of the offer: "no sign-in needed" becomes "no payment".
  signedOffer.signedIn = true;
  NopayHomeView unknownIssue = viewAt(Stage::offer);
  // A code the card has no text for must not produce a blank or warning card. The expected result
  // is the plain guest offer.
  unknownIssue.sysextIssue = "sysext_new_kind";
  NopayHomeView vpnOff = viewAt(Stage::vpnOff);
  NopayHomeView failedSingle = viewAt(Stage::failed);
  // The count appears in all three failed cards, as "Servers tried: 4." without a pair and "Single
  // servers tried: 4." with one.
  failedSingle.singlesProbed = 4;
  NopayHomeView failedPair = failedSingle;
  failedPair.pairTried = true;
  // Chooses between "through your country" and "through a country near you". The single-server
  // text names no entry, so the flag is varied just for the pair.
  failedPair.entryHome = true;
  NopayHomeView failedNear = failedPair;
  failedNear.entryHome = false;
  NopayHomeView returnBare = viewAt(Stage::returnWindow);
  returnBare.bonusAvailable = false;
  NopayHomeView returnBonus = viewAt(Stage::returnWindow);
  // 125 / 60 is 2 with 5 left over, which reads "2 min 5 s". The bare view above sets no used
  // time, and its card has no status at all.
  returnBonus.usedSeconds = 125;
  returnBonus.bonusAvailable = true;
  NopayHomeView returnSignedIn = returnBonus;
  // The bonus stays marked as available, yet its line must vanish, because that line asks the user
  // to sign in.
  returnSignedIn.signedIn = true;

  struct Case {
    const char* name;
    NopayHomeView view;
    Expect expect;
  };
  const Case cases[] = {
      {"permission refused", perm,
       {.accent = Accent::warning, .title = "VPN permission needed", .status = "The test could not start",
        .statusColor = Accent::warning,
        .detail = "The free test needs permission to add a VPN configuration. Allow it when the system asks.",
        .detailLink = true, .cta = "Allow VPN"}},
      {"guest offer", viewAt(Stage::offer),
       {.title = "Try the VPN free", .detail = "15 min free, no sign-in needed", .cta = "Try it free"}},
      {"signed-in offer", signedOffer,
       {.title = "Try the VPN free", .detail = "15 min free, no payment", .cta = "Try it free"}},
      {"extension approval", approval,
       {.accent = Accent::warning, .title = "Allow the system extension",
        .detail = "The tunnel needs the system extension. Allow it in the settings, then try again.",
        .detailLink = true, .cta = "Try again"}},
      {"extension location", location,
       {.accent = Accent::warning, .title = "Move the app to Applications",
        .detail = "The system extension only works when the app is in the Applications folder. Move it there and "
                  "open it from there.",
        .cta = "Try again"}},
      {"unknown extension issue", unknownIssue,
       {.title = "Try the VPN free", .detail = "15 min free, no sign-in needed", .cta = "Try it free"}},
      {"vpn off", vpnOff,
       {.title = "VPN off · 12:34 left", .status = "The test goes on while the VPN is off",
        .statusColor = Accent::normal, .cta = "Turn the VPN on"}},
      {"failed single", failedSingle,
       {.accent = Accent::failure, .title = "No route worked this time",
        .detail = "None of the servers answered well enough. Servers tried: 4.", .cta = "Try again"}},
      {"failed pair", failedPair,
       {.accent = Accent::failure, .title = "No route worked this time",
        .detail = "We could not set up a route through your country. Single servers tried: 4.", .cta = "Try again"}},
      {"failed pair near", failedNear,
       {.accent = Accent::failure, .title = "No route worked this time",
        .detail = "We could not set up a route through a country near you. Single servers tried: 4.",
        .cta = "Try again"}},
      {"offline", viewAt(Stage::offline),
       {.title = "No internet connection", .detail = "Connect to the internet, then try again.", .cta = "Repeat"}},
      {"api down", viewAt(Stage::apiDown),
       {.title = "The test service cannot be reached",
        .detail = "Our server did not answer. Please try again in a minute.", .cta = "Repeat"}},
      {"return window, nothing known", returnBare, {.title = "Keep Finland · Helsinki", .cta = "Keep this VPN"}},
      {"return window, guest with bonus", returnBonus,
       {.title = "Keep Finland · Helsinki", .status = "You tested it for 2 min 5 s", .statusColor = Accent::normal,
        .detail = "Sign in to get more free time", .cta = "Keep this VPN"}},
      {"return window, signed in: no bonus line", returnSignedIn,
       {.title = "Keep Finland · Helsinki", .status = "You tested it for 2 min 5 s", .statusColor = Accent::normal,
        .cta = "Keep this VPN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectContent(content(c.view), c.expect);
  }
}

// Most cases meet the condition of a lower rank too, and that is what proves the order. The first
// one has 60 seconds left, a failed chip and a move under way, and must show the move with a
// normal accent.
TEST_F(NopayCardContentTest, TheRunningCardTriesSwitchThenLastMinutesThenFailedCheckThenSummary) {
  // One chip is still pending, so the 121-second case also shows that a failure is reported before
  // the checks are over.
  const std::vector<NopayChip> twoOfThree = {chip(NopayCheckCategory::foreign, NopayChipState::ok),
                                             chip(NopayCheckCategory::video, NopayChipState::failed),
                                             chip(NopayCheckCategory::social, NopayChipState::pending)};
  // Nothing is pending, so the card sums up. The ok and applied chips count as open and the
  // unverified one does not, which gives 2 of 3; unverified is not reported as a failure either.
  const std::vector<NopayChip> allDone = {chip(NopayCheckCategory::foreign, NopayChipState::ok),
                                          chip(NopayCheckCategory::video, NopayChipState::unverified),
                                          chip(NopayCheckCategory::social, NopayChipState::applied)};
  // Two chips have a result and one is pending, so the progress line reads 2 of 3, the total being
  // the length of the list.
  const std::vector<NopayChip> checking = {chip(NopayCheckCategory::foreign, NopayChipState::ok),
                                           chip(NopayCheckCategory::video, NopayChipState::ok),
                                           chip(NopayCheckCategory::social, NopayChipState::pending)};
  struct Case {
    const char* name;
    // 120 and 121 stand on the two sides of the limit: 120 seconds still brings the warning, 121
    // no longer does. Keep both cases when the limit moves.
    std::int64_t left;
    std::vector<NopayChip> chips;
    bool switching;
    Expect expect;
  };
  const Case cases[] = {
      {"switching, even in the last minutes", 60, twoOfThree, true,
       {.busy = true, .title = "Free test: 01:00 left", .status = "Moving to another server…",
        .statusColor = Accent::normal, .cta = "Keep this VPN"}},
      {"120 s left outranks a failed check", 120, twoOfThree, false,
       {.accent = Accent::warning, .title = "Free test: 02:00 left", .status = "The test ends soon",
        .statusColor = Accent::warning, .cta = "Keep this VPN"}},
      {"121 s left: the failed check", 121, twoOfThree, false,
       {.title = "Free test: 02:01 left", .status = "Video did not open", .statusColor = Accent::failure,
        .cta = "Keep this VPN"}},
      {"two of three done", 600, checking, false,
       {.title = "Free test: 10:00 left", .status = "Checking sites: 2 of 3", .statusColor = Accent::normal,
        .cta = "Keep this VPN"}},
      {"all done: ok and applied count", 600, allDone, false,
       {.title = "Free test: 10:00 left", .status = "Sites open: 2 of 3", .statusColor = Accent::good,
        .cta = "Keep this VPN"}},
      {"no chips", 600, {}, false,
       {.title = "Free test: 10:00 left", .status = "The VPN works", .statusColor = Accent::good,
        .cta = "Keep this VPN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NopayHomeView v = viewAt(Stage::running);
    v.remainingSeconds = c.left;
    v.chips = c.chips;
    // Having a target is enough to make the card busy; the expected status does not name Sweden.
    if (c.switching) v.switchingTo = NopayPlace{.country = "SE", .countryName = "Sweden"};
    const NopayCardContent got = content(v);
    expectContent(got, c.expect);
    EXPECT_EQ(got.detail, std::nullopt) << "the running card shows no detail";
  }
}

// Without chips the status has a ranking of its own. The signedIn and bonus views keep guestPair's
// entry, so they show that the entry line gives way once the user is signed in, and that a granted
// bonus replaces "The VPN works".
TEST_F(NopayCardContentTest, TheRunningStatusWithoutChipsNamesSignInAndPair) {
  NopayHomeView guestPair = viewAt(Stage::running);
  guestPair.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan", .cityName = "Almaty"};
  guestPair.entryHome = true;
  NopayHomeView guestNear = guestPair;
  guestNear.entryHome = false;
  NopayHomeView signedIn = guestPair;
  signedIn.signedIn = true;
  NopayHomeView bonus = signedIn;
  bonus.bonusGranted = true;
  NopayHomeView noTime = viewAt(Stage::running);
  // An unknown time is not the same as zero. The title prints 00:00, but the status must stay "The
  // VPN works" and not become the warning that 120 seconds or less would bring.
  noTime.remainingSeconds.reset();
  struct Case {
    const char* name;
    NopayHomeView view;
    std::string title;
    std::string status;
  };
  const Case cases[] = {
      {"guest, pair", guestPair, "Free test: 12:34 left", "Works through an entry in your country"},
      {"guest, pair near", guestNear, "Free test: 12:34 left", "Works through an entry near you"},
      {"signed in", signedIn, "Your test: 12:34 left", "The VPN works"},
      {"signed in, bonus granted", bonus, "Your test: 12:34 left", "Bonus time added"},
      {"time not known yet", noTime, "Free test: 00:00 left", "The VPN works"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NopayCardContent got = content(c.view);
    EXPECT_EQ(got.title, c.title);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.statusColor, Accent::good);
  }
}

TEST_F(NopayCardContentTest, ThePickingCardCountsProbesOrNamesThePairsEntry) {
  NopayHomeView bare = viewAt(Stage::picking);
  NopayHomeView probing = bare;
  // The results are true, false and not set. A probe counts as checked once it has a result, good
  // or bad, so this reads 2 of 3.
  probing.pick.probes = {{"a", NopayProbeRow{.ok = true}}, {"b", NopayProbeRow{.ok = false}}, {"c", NopayProbeRow{}}};
  NopayHomeView pairNoEntry = bare;
  // The pair flag alone changes the title; the status waits until an entry is picked.
  pairNoEntry.pick.pair = true;
  pairNoEntry.entryHome = true;
  NopayHomeView pairEntry = pairNoEntry;
  pairEntry.pick.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan", .cityName = "Almaty"};
  NopayHomeView pairTimed = pairEntry;
  // The measured time is appended to the place as "48 ms". Clearing entryHome in the same view
  // moves the title from "in your country" to "near you".
  pairTimed.pick.entryMs = 48;
  pairTimed.entryHome = false;
  struct Case {
    const char* name;
    NopayHomeView view;
    std::string title;
    std::optional<std::string> status;
  };
  const Case cases[] = {
      {"no probes yet", bare, "Finding a route that works…", std::nullopt},
      {"probes", probing, "Finding a route that works…", "Servers checked: 2 of 3"},
      {"pair without entry", pairNoEntry, "Setting up an entry in your country…", std::nullopt},
      {"pair entry", pairEntry, "Setting up an entry in your country…", "Kazakhstan · Almaty"},
      {"pair entry timed, near", pairTimed, "Setting up an entry near you…", "Kazakhstan · Almaty · 48 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NopayCardContent got = content(c.view);
    EXPECT_TRUE(got.busy);
    EXPECT_EQ(got.title, c.title);
    EXPECT_EQ(got.status, c.status);
    // There is no button while a route is being picked, with or without a pair.
    EXPECT_FALSE(got.cta);
  }
  // The table has no colour column, so the colour of a picked entry is checked once here.
  EXPECT_EQ(content(pairEntry).statusColor, Accent::good);
}

TEST_F(NopayCardContentTest, FlowBContent) {
  NopayQuizAnswers yes;
  // The quiz's yes separates a pair the user asked for from one tried as a fallback. With it the
  // status has the normal colour; the fallback views below leave it out and expect a warning
  // colour.
  yes.entry = NopayQuizEntry::yes;
  NopayHomeView pickingPair = withBc(viewAt(Stage::picking), NopayFlow::b, {.answers = yes, .pairTrying = true});
  NopayHomeView pickingPairEntry = pickingPair;
  pickingPairEntry.pick.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan"};
  // The exit of the pick goes before the exit of the view: Germany is expected although viewAt set
  // Finland.
  pickingPairEntry.pick.exit = NopayPlace{.country = "DE", .countryName = "Germany"};
  NopayHomeView pickingSingle = withBc(viewAt(Stage::picking), NopayFlow::b);
  pickingSingle.pick.exit = NopayPlace{.country = "DE", .countryName = "Germany", .cityName = "Berlin"};
  // A single server does not fall back on the view's exit. Finland is set here too, yet no status
  // may appear until the pick has an exit.
  NopayHomeView pickingSingleBare = withBc(viewAt(Stage::picking), NopayFlow::b);
  NopayHomeView fallback = withBc(viewAt(Stage::picking), NopayFlow::b, {.pairTrying = true});
  NopayHomeView fallbackNoName = fallback;
  // An empty place has no country name to put into "Trying an exit in …", so the card has to use
  // the general line about the entry.
  fallbackNoName.exit = NopayPlace{};
  // The pair changes the detail of the offer, while title and button stay the same.
  NopayHomeView offerEntry = withBc(viewAt(Stage::offer), NopayFlow::b, {.pairShown = true});
  offerEntry.entryHome = true;
  // A pause replaces the title but keeps the time left in it. The cause then picks the status,
  // here sign-in and below checkout.
  NopayHomeView pausedSignIn =
      withBc(viewAt(Stage::running), NopayFlow::b, {.paused = true, .pauseCause = NopayPauseCause::signin});
  NopayHomeView pausedCheckout =
      withBc(viewAt(Stage::running), NopayFlow::b, {.paused = true, .pauseCause = NopayPauseCause::checkout});
  struct Case {
    const char* name;
    NopayHomeView view;
    Expect expect;
  };
  const Case cases[] = {
      {"offer", withBc(viewAt(Stage::offer), NopayFlow::b),
       {.title = "Find your VPN route",
        .detail = "Answer a few questions, then test the best route for 15 min free", .cta = "Start"}},
      {"offer with the entry shown", offerEntry,
       {.title = "Find your VPN route",
        .detail = "Answer a few questions, then test a route with an entry in your country for 15 min free",
        .cta = "Start"}},
      {"pair chosen, nothing picked yet", pickingPair,
       {.busy = true, .title = "Building your route…", .status = "Entry , exit Finland",
        .statusColor = Accent::normal}},
      {"pair chosen, entry by country", pickingPairEntry,
       {.busy = true, .title = "Building your route…", .status = "Entry Kazakhstan, exit Germany",
        .statusColor = Accent::normal}},
      {"single, exit known", pickingSingle,
       {.busy = true, .title = "Building your route…", .status = "Germany · Berlin", .statusColor = Accent::normal}},
      {"single, nothing known", pickingSingleBare, {.busy = true, .title = "Building your route…"}},
      {"pair without the quiz's yes", fallback,
       {.busy = true, .title = "Building your route…", .status = "Trying an exit in Finland",
        .statusColor = Accent::warning}},
      {"pair without a country", fallbackNoName,
       {.busy = true, .title = "Building your route…", .status = "Setting up an entry near you…",
        .statusColor = Accent::warning}},
      {"paused for sign-in", pausedSignIn,
       {.title = "Test paused · 12:34 left", .status = "Paused while you sign in", .statusColor = Accent::good,
        .cta = "Keep this VPN"}},
      {"paused for checkout", pausedCheckout,
       {.title = "Test paused · 12:34 left", .status = "Paused while you pay", .statusColor = Accent::good,
        .cta = "Keep this VPN"}},
      {"running, not paused: flow A's card", withBc(viewAt(Stage::running), NopayFlow::b),
       {.title = "Free test: 12:34 left", .status = "The VPN works", .statusColor = Accent::good,
        .cta = "Keep this VPN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectContent(content(c.view), c.expect);
  }
}

TEST_F(NopayCardContentTest, FlowCContentAndCaption) {
  // Both lengths are given, so the detail reads 5 min and then 20. The pair view after it leaves
  // out stage2Minutes, and its expected text shows 25 for the second stage.
  NopayHomeView offer = withBc(viewAt(Stage::offer), NopayFlow::c, {.minutes = 5, .stage2Minutes = 20});
  NopayHomeView pair = withBc(viewAt(Stage::offer), NopayFlow::c, {.pairShown = true, .minutes = 5});
  pair.entryHome = true;
  NopayHomeView near = pair;
  near.entryHome = false;
  // The second stage takes the place of the return card while it is offered and the user is a
  // guest.
  NopayHomeView stage2 = withBc(viewAt(Stage::returnWindow), NopayFlow::c, {.stage2Minutes = 20, .stage2Offered = true});
  NopayHomeView stage2SignedIn = stage2;
  // The stage's text asks for a sign-in, so once that is done flow A's return card comes back
  // although the stage is still marked as offered.
  stage2SignedIn.signedIn = true;
  struct Case {
    const char* name;
    NopayHomeView view;
    Expect expect;
  };
  const Case cases[] = {
      {"offer", offer,
       {.title = "Two-stage free test", .detail = "5 min free now, then 20 min more after sign-in",
        .cta = "Start the test"}},
      {"offer, pair", pair,
       {.title = "Two-stage free test",
        .detail = "5 min free now through an entry in your country, then 25 min more after sign-in",
        .cta = "Start the test"}},
      {"offer, pair near", near,
       {.title = "Two-stage free test",
        .detail = "5 min free now through an entry near you, then 25 min more after sign-in",
        .cta = "Start the test"}},
      {"second stage offered", stage2,
       {.title = "Your first stage is over", .detail = "Sign in to continue the test for 20 more min",
        .cta = "Continue the test"}},
      {"second stage, signed in: flow A's return card", stage2SignedIn,
       {.title = "Keep Finland · Helsinki", .cta = "Keep this VPN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectContent(content(c.view), c.expect);
  }
  // Flow C without a bcView: the shared pointer is null, so the caption must check it before
  // reading. The first length then comes from the view's 15 minutes, and the second reads 25.
  NopayHomeView noBc = viewAt(Stage::offer);
  noBc.flow = NopayFlow::c;
  EXPECT_EQ(nopayCStartCaption(noBc, *texts), "15 min free now, then 25 min more after sign-in");
}

TEST_F(NopayCardContentTest, FlowsBAndCHideFlowAsPermissionAndExtensionCards) {
  for (const NopayFlow flow : {NopayFlow::b, NopayFlow::c}) {
    NopayHomeView v = withBc(viewAt(Stage::offer), flow);
    // Both conditions are set at once, and in flow A each of them would replace the offer. Flows B
    // and C must still show their own title with a normal accent and no link.
    v.permissionDenied = true;
    v.sysextIssue = "sysext_approval";
    const NopayCardContent got = content(v);
    EXPECT_EQ(got.accent, Accent::normal);
    EXPECT_FALSE(got.detailLink);
    EXPECT_EQ(got.title, flow == NopayFlow::b ? "Find your VPN route" : "Two-stage free test");
  }
  // The counterpart of the loop: the same refusal does change flow A's card, so the checks above
  // do not pass merely because the flag has no effect.
  NopayHomeView a = viewAt(Stage::offer);
  a.permissionDenied = true;
  EXPECT_EQ(content(a).title, "VPN permission needed");
  EXPECT_FALSE(nopayBcCardContent(a, *texts)) << "flow A has no B/C content";
}

TEST_F(NopayCardContentTest, StartTextsAndRowTailByFlow) {
  const NopayHomeView a = viewAt(Stage::offer);
  // Flow A gets no value at all, which a caller can tell apart from an empty text.
  EXPECT_FALSE(nopayBcStartTitle(a, *texts));
  EXPECT_FALSE(nopayBcStartCaption(a, *texts));
  EXPECT_EQ(nopayBcStartTitle(withBc(a, NopayFlow::b), *texts), "Find your VPN route");
  EXPECT_EQ(nopayBcStartCaption(withBc(a, NopayFlow::b), *texts),
            "Answer a few questions, then test the best route for 15 min free");
  EXPECT_EQ(nopayBcStartTitle(withBc(a, NopayFlow::c), *texts), "Two-stage free test");
  // The lengths in the bcView win over the view's own: 3 is expected and not the 15 from viewAt.
  EXPECT_EQ(nopayBcStartCaption(withBc(a, NopayFlow::c, {.minutes = 3, .stage2Minutes = 30}), *texts),
            "3 min free now, then 30 min more after sign-in");

  // No cause is set, as the tail does not depend on one.
  const NopayBcView paused{.paused = true};
  // The tail needs flow B, the running stage and a pause together. Each of the three checks after
  // this one takes away one of these.
  EXPECT_EQ(nopayBcRowTail(withBc(viewAt(Stage::running), NopayFlow::b, paused), *texts), "paused");
  EXPECT_FALSE(nopayBcRowTail(withBc(viewAt(Stage::running), NopayFlow::b), *texts));
  EXPECT_FALSE(nopayBcRowTail(withBc(viewAt(Stage::vpnOff), NopayFlow::b, paused), *texts));
  EXPECT_FALSE(nopayBcRowTail(withBc(viewAt(Stage::running), NopayFlow::c, paused), *texts));
}

TEST_F(NopayCardContentTest, ChipOrderAndKeepLabel) {
  using C = NopayCheckCategory;
  // The flag adds localDirect at the end, so the first four keep their places in both orders.
  EXPECT_EQ(nopayChipOrder(false), (std::vector<C>{C::foreign, C::video, C::social, C::messenger}));
  EXPECT_EQ(nopayChipOrder(true), (std::vector<C>{C::foreign, C::video, C::social, C::messenger, C::localDirect}));

  NopayHomeView guest = viewAt(Stage::running);
  NopayHomeView signedIn = guest;
  signedIn.signedIn = true;
  // The function answers a text key and not the text; the last check of this test reads the
  // wording through the card.
  EXPECT_EQ(nopayKeepLabel(guest), "cta_keep");
  // Has to come after the phone check above: from here the process counts as a TV until TearDown
  // resets it.
  TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"});
  EXPECT_EQ(nopayKeepLabel(guest), "tv_keep");
  // On a TV just the guest's label changes; a signed-in user keeps the ordinary one.
  EXPECT_EQ(nopayKeepLabel(signedIn), "cta_keep");
  EXPECT_EQ(content(guest).cta, "Keep this VPN on your phone");
}

}  // namespace
}  // namespace korvel::app
