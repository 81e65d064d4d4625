// The assistant workspace in the app's frame, with the process's conversation against the
// test backend's assistant routes: where the panel stands, that it survives navigation and
// follows the screen on top, sending from the composer, back closing only the panel, an
// account change starting afresh, and what the panel looks like in English and Arabic.

#include <gtest/gtest.h>

#include <string>

#include "app/features/assistant/workspace/tests/zel_workspace_world.h"
#include "app/features/assistant/voice/controls/zel_voice_controls.h"
#include "app/features/assistant/cards/zel_action_card.h"
#include "app/features/assistant/cards/zel_message_bubble.h"
#include "app/features/assistant/zel_route_observer.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "app/widgets/notice_impression.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/rendering/text/render_paragraph.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;
using World = ZelWorkspaceWorld;

const screen_testing::ScreenLook kEnglish{"en", 1};

// Reads the text from the controller of the mounted field, so the composer has to be on screen. It
// is not there while the panel is closed or the user is signed out.
std::string inputText(World& world) {
  return world.tester().widget<ui::TextField>(World::byKey(ZelWorkspace::kInputKey)).props.controller->text();
}

// Replaces what the field holds instead of adding to it: in the navigation case "where am I?" is
// typed over "half a question" and is posted alone. The two pumps let the change reach the widgets
// before the next step.
void type(World& world, const std::string& text) {
  world.tester().enterText(World::byKey(ZelWorkspace::kInputKey), text);
  world.settle(2);
}

// The two widths lie on either side of the switch. Each gets a world of its own, so the panel
// starts closed both times and the first check can show that nothing is mounted before it opens.
TEST(ZelWorkspace, PanelStandsBesideFromOneThousandPixelsAndOverBelow) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const double width : {999.0, 1000.0}) {
    SCOPED_TRACE(width);
    World world(kEnglish, {width, 800});
    world.show();
    EXPECT_FALSE(World::byKey(ZelWorkspace::kPanelKey).exists());
    world.openPanel();
    const ui::Rect panel = world.tester().getRect(World::byKey(ZelWorkspace::kPanelKey));
    const ui::Rect content = world.tester().getRect(World::byKey("zel_app_content"));
    if (width >= 1000) {
      // Beside means no overlap: the app's content starts at 390 and the panel ends there or
      // earlier.
      EXPECT_DOUBLE_EQ(content.left, 390);
      EXPECT_LE(panel.right, 390);
    } else {
      EXPECT_DOUBLE_EQ(content.left, 0);
      // The content keeps the whole window's width, so opening the panel does not lay the app out
      // again.
      EXPECT_DOUBLE_EQ((content.right - content.left), width);
      // Over the app, compact, below the top gap: the app under the rest still takes taps.
      EXPECT_GT(panel.top, 50);
      // In an 800 high window the compact panel runs from 56 to 56 + 416 = 472, just inside both
      // bounds. An expanded one would reach 800 and fail here.
      EXPECT_LT(panel.bottom, 480);
    }
  }
}

// In the narrowest window, beside the header's buttons, the subtitle is still read whole.
TEST(ZelWorkspace, TheHeaderSubtitleIsNeverCut) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    World world(look, {400, 720});
    world.routes().addMessage(world.state(), World::message("u1", "Is my VPN working?", "user"));
    world.show();
    world.openPanel();
    const std::string subtitle = world.screen().texts()->tr("zel_subtitle");
    // Finding the text proves little, because a widget keeps its full string even when the drawn
    // lines are cut. The laid-out paragraph is asked instead, and the cast to a reference throws
    // if the finder meets another kind of render object.
    auto& paragraph = dynamic_cast<ui::RenderParagraph&>(world.tester().renderObject(ui::find::text(subtitle)));
    EXPECT_FALSE(paragraph.didExceedMaxLines()) << subtitle;
  }
}

TEST(ZelWorkspace, PanelSurvivesNavigationAndFollowsTheScreenOnTop) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  world.show();
  world.openPanel();
  type(world, "half a question");
  // The name a route is pushed under and the screen the observer should report for it. They differ
  // for the route with an empty name, which has to count as "home".
  struct Push {
    std::string name;
    std::string screen;
  };
  for (const Push& step : {Push{"support", "support"}, Push{"", "home"}, Push{"transactions", "transactions"}}) {
    world.push(step.name);
    EXPECT_EQ(zelRouteObserver()->screen(), step.screen);
  }
  EXPECT_TRUE(World::byKey(ZelWorkspace::kPanelKey).exists());
  EXPECT_EQ(inputText(world), "half a question");  // the same composer, not a new one
  // The stack is now home, support, the unnamed route and transactions. The first pop uncovers the
  // unnamed route and the second uncovers support, so the observer has to follow pops as well as
  // pushes.
  world.pop();
  EXPECT_EQ(zelRouteObserver()->screen(), "home");
  world.pop();
  EXPECT_EQ(zelRouteObserver()->screen(), "support");

  // A message carries the screen on top.
  type(world, "where am I?");
  world.tester().tap(World::byKey(ZelWorkspace::kSendKey));
  world.settle();
  const std::vector<json::Json> posted = world.postedMessages();
  // Ends the case when the count is wrong, since the lines below index the first post.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["message"], "where am I?");
  EXPECT_EQ(posted[0]["screen"], "support");
  EXPECT_EQ(posted[0]["locale"], "en");
}

TEST(ZelWorkspace, SendingFromTheComposer) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  world.routes().addMessage(world.state(), World::message("m1", "Hello, how can I help?"));
  world.show();
  world.openPanel();
  EXPECT_TRUE(World::byKey(std::string(ZelMessageBubble::kBubbleKey) + "_" + "m1").exists());

  // Blank input: nothing leaves.
  type(world, "   ");
  // The button is tapped although the input holds only spaces, so the check covers the sending
  // itself and not just the look of the button.
  world.tester().tap(World::byKey(ZelWorkspace::kSendKey));
  world.settle();
  EXPECT_TRUE(world.postedMessages().empty());

  type(world, "Is my VPN on?");
  world.tester().tap(World::byKey(ZelWorkspace::kSendKey));
  world.settle();
  ASSERT_EQ(world.postedMessages().size(), 1u);
  EXPECT_EQ(inputText(world), "");
  // Three messages: the loaded m1, the words just sent and the backend's answer. The bubble of the
  // last one is then looked up by its id, which shows that the answer was drawn and not just
  // stored.
  ASSERT_EQ(zelController().messages().size(), 3u);
  EXPECT_TRUE(World::byKey(std::string(ZelMessageBubble::kBubbleKey) + "_" + zelController().messages().back().id).exists());
  EXPECT_FALSE(World::byKey(ZelWorkspace::kErrorKey).exists());
}

TEST(ZelWorkspace, BackClosesOnlyThePanel) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  world.show();
  // Gives back something to pop by mistake: if the key also reached the navigator, the observer
  // would report "home" instead of "support" below.
  world.push("support");
  // Wherever the focus is: in the composer, or on the screen underneath.
  for (const bool inComposer : {true, false}) {
    SCOPED_TRACE(inComposer);
    world.openPanel();
    // The second pass leaves out this tap, so the key has to work without the composer having been
    // given the focus.
    if (inComposer) world.tester().tap(World::byKey(ZelWorkspace::kInputKey));
    world.tester().sendKeyEvent(ui::LogicalKey::escape);
    world.settle();
    EXPECT_FALSE(zelController().isOpen());
    EXPECT_FALSE(World::byKey(ZelWorkspace::kPanelKey).exists());
    EXPECT_EQ(zelRouteObserver()->screen(), "support");
    EXPECT_TRUE(ui::find::text("screen support").exists());
  }
}

TEST(ZelWorkspace, AccountChangeStartsAfresh) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  world.routes().addMessage(world.state(), World::message("m1", "Your services are fine."));
  world.show();
  world.openPanel();
  ASSERT_EQ(zelController().messages().size(), 1u);
  type(world, "unsent words");
  const int generation = zelController().generation();
  // Counted as a difference, because opening the panel has already loaded the history of the first
  // account.
  const auto historyLoads = [&] {
    return std::count(world.requests().begin(), world.requests().end(), "GET /assistant/history");
  };
  const auto loadsBefore = historyLoads();

  // Nothing is pumped between the sign-in and the next three checks, so they see what the account
  // change does by itself, before the new history has been waited for.
  signInForTest("client-8");
  // At once: the old conversation and the composer's text are gone, the new history loads.
  EXPECT_GT(zelController().generation(), generation);
  EXPECT_TRUE(zelController().messages().empty());
  EXPECT_TRUE(zelController().busy());
  world.settle();
  EXPECT_EQ(inputText(world), "");
  EXPECT_TRUE(zelController().isOpen());
  // Exactly one more load: the account change may neither skip the new history nor ask for it
  // twice.
  EXPECT_EQ(historyLoads(), loadsBefore + 1);

  // Signed out: the sign-in button replaces the composer.
  signOutForTest();
  world.settle();
  EXPECT_TRUE(World::byKey(ZelWorkspace::kSignInKey).exists());
  EXPECT_FALSE(World::byKey(ZelWorkspace::kInputKey).exists());
}

TEST(ZelWorkspace, SigningInThroughThePanelReopensIt) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  // The world signs an account in while it is built, so the sign-out has to come after that, and
  // before show so that the first frame is already signed out.
  signOutForTest();
  world.show();
  world.openPanel();
  world.tester().tap(World::byKey(ZelWorkspace::kSignInKey));
  world.settle();
  // The panel has to make way for the login screen it opened.
  EXPECT_FALSE(zelController().isOpen());
  EXPECT_EQ(zelRouteObserver()->screen(), "login");
  // No field of the login screen is filled in: the account change alone has to open the panel
  // again and load the conversation.
  signInForTest("client-7");
  world.settle();
  EXPECT_TRUE(zelController().isOpen());
  EXPECT_TRUE(zelController().loaded());
}

TEST(ZelWorkspace, OpeningTheAskedScreenCompletesTheAction) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  // Builds an action as the backend would send it. It needs no confirmation, so one tap on the
  // card's button is enough, and it expires an hour after the tester's own clock, so it cannot run
  // out during the case.
  const auto openScreen = [&](const std::string& id, const std::string& screen) {
    return json::Json{{"id", id},
                      {"kind", "app_open_screen"},
                      {"title", "Open " + screen},
                      {"description", ""},
                      {"status", "pending"},
                      {"requires_confirmation", false},
                      {"parameters", {{"screen", screen}}},
                      {"expires_at", time::formatIso8601(world.tester().clock().wallNow() + std::chrono::hours(1))},
                      {"result", nullptr}};
  };
  json::Json reply = World::message("m1", "Here is support.");
  // Two actions that ask for different screens: opening support must complete a1 and leave a2,
  // which asks for catalog, pending.
  reply["actions"] = json::Json::array({openScreen("a1", "support"), openScreen("a2", "catalog")});
  world.routes().addMessage(world.state(), reply);
  world.show();
  world.openPanel();
  ASSERT_TRUE(World::byKey(std::string(ZelActionCard::kCardKey) + "_a1").exists());
  // The card's own button opens the screen through the assistant's navigation.
  world.tester().tap(World::byKey(std::string(ZelActionCard::kMainKey) + "_a1"));
  world.settle();
  EXPECT_EQ(zelRouteObserver()->screen(), "support");
  // Refers into the controller's list, so the conversation must not be loaded again or cleared
  // while it is in use. The status is asked through shownAction and not read from the loaded
  // action.
  const ZelMessage& loaded = zelController().messages().front();
  EXPECT_EQ(zelController().shownAction(loaded.actions[0])->status, "completed");
  EXPECT_EQ(zelController().shownAction(loaded.actions[1])->status, "pending");
  // An unknown screen name completes nothing.
  world.push("Login Page");
  EXPECT_EQ(zelController().shownAction(loaded.actions[1])->status, "pending");
}

TEST(ZelWorkspace, HeightHandleExpandsAndShrinks) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish, {1200, 800});
  world.show();
  world.openPanel();
  // Measures anew at each call, since every tap on the handle changes the rectangle.
  const auto panel = [&] { return world.tester().getRect(World::byKey(ZelWorkspace::kPanelKey)); };
  // Compact: 800 × 0.46 + 48 = 416 high below a 56 gap; expanded: the whole height.
  EXPECT_NEAR(panel().top, 56, 0.5);
  EXPECT_NEAR(panel().bottom - panel().top, 416, 0.5);
  world.tester().tap(World::byKey(ZelWorkspace::kHeightKey));
  // Four pumps of 100 ms give the height animation time to end before the panel is measured.
  world.settle(4);
  EXPECT_NEAR(panel().top, 0, 0.5);
  EXPECT_NEAR(panel().bottom, 800, 0.5);
  // The same handle shrinks the panel again, so a tap goes by the current state and needs no drag.
  world.tester().tap(World::byKey(ZelWorkspace::kHeightKey));
  world.settle(4);
  EXPECT_NEAR(panel().bottom - panel().top, 416, 0.5);
}

TEST(ZelWorkspace, ClearingAsksFirstAndReopensThePanel) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  world.routes().addMessage(world.state(), World::message("m1", "Something to forget."));
  world.show();
  world.openPanel();
  // Cancelling comes first because confirming empties the conversation: the second pass needs m1
  // to be there still.
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    world.tester().tap(World::byKey(ZelWorkspace::kClearKey));
    world.settle();
    EXPECT_FALSE(zelController().isOpen());  // out of the dialog's way
    world.tester().tap(World::byKey(confirm ? "zel_clear_confirm" : "zel_clear_cancel"));
    world.settle();
    EXPECT_TRUE(zelController().isOpen());
    // One check for both passes: after cancelling the messages must remain, after confirming they
    // must be gone.
    EXPECT_EQ(zelController().messages().empty(), confirm);
  }
  // One request over both passes, so cancelling sent none.
  EXPECT_EQ(std::count(world.requests().begin(), world.requests().end(), "DELETE /assistant/history"), 1);
}

TEST(ZelWorkspace, AFailedRequestIsSentAgainWhateverTheInputHolds) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  std::vector<NoticeReport> notices;
  const NoticeReports::Reporter previous =
      NoticeReports::setReporter([&](const NoticeReport& r) { notices.push_back(r); });
  world.show();
  world.openPanel();
  // The first attempt and every automatic retry have to fail. With one failure fewer the last
  // retry would get through and no request would be left waiting.
  world.failMessagePosts(1 + ZelController::kMaxMessageRetries);
  type(world, "first words");
  world.tester().tap(World::byKey(ZelWorkspace::kSendKey));
  // Moves the tester's time on by 4 × 5 = 20 seconds, so that the pauses between the retries pass
  // without real waiting.
  for (int i = 0; i < 4; ++i) world.tester().pump(std::chrono::seconds(5));
  world.settle();
  ASSERT_TRUE(zelController().pendingRequest().has_value());
  EXPECT_TRUE(World::byKey(ZelWorkspace::kErrorKey).exists());
  EXPECT_EQ(inputText(world), "first words");  // kept while it waits
  // One notice in all, although several attempts failed: the user is told once, when the retries
  // are used up.
  ASSERT_EQ(notices.size(), 1u);  // the error line was seen
  EXPECT_EQ(notices[0].reason, "zel_request_failed");
  EXPECT_EQ(notices[0].severity, "error");
  EXPECT_EQ(notices[0].screen, std::optional<std::string>("ZelWorkspace"));
  NoticeReports::setReporter(previous);
  // While a request waits, the input cannot be edited and the send button offers to try again, as
  // its tooltip shows.
  EXPECT_TRUE(world.tester().widget<ui::TextField>(World::byKey(ZelWorkspace::kInputKey)).props.readOnly);
  EXPECT_EQ(world.tester().widget<ui::IconButton>(World::byKey(ZelWorkspace::kSendKey)).props.tooltip,
            world.screen().texts()->tr("zel_retry"));

  // Goes through the controller because the field is read-only now. This makes the input differ
  // from the waiting request, so the next post shows which of the two is sent.
  world.tester().widget<ui::TextField>(World::byKey(ZelWorkspace::kInputKey)).props.controller->setText("other words");
  world.tester().tap(World::byKey(ZelWorkspace::kSendKey));
  world.settle();
  const std::vector<json::Json> posted = world.postedMessages();
  ASSERT_FALSE(posted.empty());
  // The last post is the one this tap caused. It has to carry the words of the waiting request and
  // not "other words".
  EXPECT_EQ(posted.back()["message"], "first words");
  EXPECT_FALSE(zelController().pendingRequest().has_value());
  EXPECT_FALSE(World::byKey(ZelWorkspace::kErrorKey).exists());
}

TEST(ZelWorkspace, ADraftFromAnotherScreenFillsTheComposer) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  world.show();
  // Opens the panel by itself. Calling openPanel here as well would close it, since that toggles.
  zelController().openWithDraft("report: tunnel down");
  world.settle();
  ASSERT_TRUE(zelController().isOpen());
  EXPECT_EQ(inputText(world), "report: tunnel down");
  // Closing and opening again keeps what the composer holds.
  world.tester().tap(World::byKey(ZelWorkspace::kCloseKey));
  world.settle();
  // The panel is closed at this point, so the toggle inside opens it.
  world.openPanel();
  EXPECT_EQ(inputText(world), "report: tunnel down");
}

TEST(ZelWorkspace, HeightChangesAnimateUnlessThePlatformAsksForLessMotion) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Both passes take the same steps and differ only in the platform's setting, so a different
  // height after the tap comes from that setting.
  for (const bool reduceMotion : {false, true}) {
    SCOPED_TRACE(reduceMotion);
    World world(kEnglish, {1200, 800});
    world.show(reduceMotion);
    world.openPanel();
    world.tester().tap(World::byKey(ZelWorkspace::kHeightKey));
    // 20 ms is early in the animation, so the height lies strictly between 416 and 800. Without
    // motion the panel must have its full height by this same pump.
    world.tester().pump(std::chrono::milliseconds(20));
    const double height = world.tester().getRect(World::byKey(ZelWorkspace::kPanelKey)).bottom -
                          world.tester().getRect(World::byKey(ZelWorkspace::kPanelKey)).top;
    if (reduceMotion) {
      EXPECT_NEAR(height, 800, 0.5);
    } else {
      EXPECT_GT(height, 416);
      EXPECT_LT(height, 800);
    }
  }
}

// The help chip runs a connection check first and sends the help request with its report,
// without the exit and API lines. On this machine the tunnel cannot be read, so the check
// skips its steps and ends at once; no name lookup leaves the test.
TEST(ZelWorkspace, TheHelpChipSendsTheHelpRequestWithTheCheckReport) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  ConnectionCheckSettings settings;
  // Names under .test are reserved and belong to no public host, so this one cannot point at a
  // real server.
  settings.publicDnsHosts = {"public-a.test"};
  settings.traceHosts = {};
  ConnectionCheck::configure(
      {.lookup = [&world](std::string) -> toolkit::async::Future<std::vector<std::string>> {
         // Nobody gives this future a list of addresses, so a lookup would bring no result here
         // and would send nothing out.
         return toolkit::async::Completer<std::vector<std::string>>(world.tester().executor()).future();
       },
       .interfaceNames = [] { return std::vector<std::string>{"lo", "eth0"}; },
       .settings = settings});
  world.show();
  world.openPanel();
  world.tester().tap(World::byKey(std::string(ZelWorkspace::kChipKeyPrefix) + "zel_prompt_help"));
  // Waits up to 30 seconds of the tester's time but stops at the first post, as the check has to
  // end before the message is sent.
  for (int i = 0; i < 30 && world.postedMessages().empty(); ++i) world.tester().pump(std::chrono::seconds(1));
  world.settle();
  // The lookup refers to world, which dies with this case, so the settings are put back before the
  // first ASSERT that could leave early.
  ConnectionCheck::configure({});
  const std::vector<json::Json> posted = world.postedMessages();
  ASSERT_EQ(posted.size(), 1u);
  const std::string text = posted[0]["message"].get<std::string>();
  const std::string intro = world.screen().texts()->tr("zel_prompt_help");
  // The message opens with the translated request and an empty line; the 2 added to the length
  // covers the two line breaks.
  EXPECT_EQ(text.substr(0, intro.size() + 2), intro + "\n\n");
  EXPECT_NE(text.find("\nverdict: "), std::string::npos);
  // The leading line break ties the search to the start of a line, so the word "exit" elsewhere in
  // the report does no harm.
  EXPECT_EQ(text.find("\nexit:"), std::string::npos);
  EXPECT_EQ(text.find("\napi:"), std::string::npos);
  // The progress text has to be gone once the request is sent.
  EXPECT_FALSE(ui::find::text(world.screen().texts()->tr("zel_checking_connection")).exists());
}

TEST(ZelWorkspace, DraggingTheHeightHandleSettlesByFlingOrHalfway) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    double distance;
    std::optional<double> speed;  // none: a slow drag that ends without a fling
    bool expanded;
  };
  // The panel goes from 416 to 800, so halfway is 608, a drag of 192. A slow drag of 60 ends near
  // 476 and falls back, one of 260 ends near 676 and expands, and the fling expands from 60
  // because of its speed alone.
  const Case cases[] = {
      {"a short slow drag", 60, std::nullopt, false},
      {"a slow drag past halfway", 260, std::nullopt, true},
      {"a short fast fling down", 60, 1500.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world(kEnglish, {1200, 800});
    world.show();
    world.openPanel();
    const toolkit::ui::Finder handle = World::byKey(ZelWorkspace::kHeightKey);
    if (c.speed) {
      world.tester().fling(handle, {0, c.distance}, *c.speed);
    } else {
      // Over two seconds even the longer drag moves at only 260 / 2 = 130 a second, under the 350
      // that counts as a fling, so the halfway rule decides.
      world.tester().timedDrag(handle, {0, c.distance}, std::chrono::seconds(2));
    }
    world.settle(4);
    const ui::Rect panel = world.tester().getRect(World::byKey(ZelWorkspace::kPanelKey));
    EXPECT_NEAR(panel.bottom - panel.top, c.expanded ? 800 : 416, 0.5);
  }
}

TEST(ZelWorkspace, ADictationJoinsTheTypedTextAndIsSentAndReadAloud) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  World world(kEnglish);
  // The spaces around the transcript and around the typed text are there on purpose: the posted
  // message must have lost them and hold one space between the two parts.
  world.speech().setTranscript("  which server is fastest? ");
  world.show();
  world.openPanel();
  type(world, " Hello. ");
  // The first tap starts the dictation and the same button ends it.
  world.tester().tap(World::byKey(ZelVoiceControls::kMicKey));
  world.settle();
  world.tester().tap(World::byKey(ZelVoiceControls::kMicKey));  // ends the dictation
  // 20 pumps, two seconds, because several steps follow one another here: the transcript, the
  // post, its answer and the request for speech.
  world.settle(20);
  const std::vector<json::Json> posted = world.postedMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["message"], "Hello. which server is fastest?");
  EXPECT_EQ(inputText(world), "");
  // The reply to a spoken message is read aloud.
  EXPECT_EQ(std::count(world.requests().begin(), world.requests().end(), "POST /assistant/text-to-speech"), 1);
}

TEST(ZelWorkspace, Screens) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Each language is drawn at both widths with messages in that language, so Arabic is seen with
  // real right-to-left text. Every combination has a world of its own.
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const double width : {1200.0, 420.0}) {
      World world(look, {width, 800});
      world.routes().addMessage(world.state(), World::message("u1", look.language == "ar" ? "هل الـVPN يعمل؟" : "Is my VPN working?", "user"));
      json::Json reply =
          World::message("a1", look.language == "ar" ? "يمكنني تشغيل الـVPN لك." : "I can connect the VPN for you.");
      reply["actions"] = json::Json::array(
          {json::Json{{"id", "c1"},
                      {"kind", "app_vpn_connect"},
                      {"title", look.language == "ar" ? "تشغيل الـVPN" : "Connect the VPN"},
                      {"description", ""},
                      {"status", "pending"},
                      {"requires_confirmation", false},
                      {"parameters", json::Json::object()},
                      {"expires_at", time::formatIso8601(world.tester().clock().wallNow() + std::chrono::hours(1))},
                      {"result", nullptr}}});
      world.routes().addMessage(world.state(), reply);
      world.show();
      world.openPanel();
      // Comes before the screenshot, which would otherwise be taken while images are still
      // missing.
      world.screen().waitForImages();
      world.screen().screenshot(width > 1000 ? "zel_workspace_wide" : "zel_workspace_narrow");
      world.screen().expectCleanAssets();
    }
  }
  // No message is added, so the panel shows its welcome. The worlds of the loop are gone by now,
  // which matters because worlds share the process's controller and should not overlap.
  World empty(kEnglish, {1200, 800});
  empty.show();
  empty.openPanel();
  empty.screen().screenshot("zel_workspace_welcome");
  empty.screen().expectCleanAssets();
}

}  // namespace
}  // namespace korvel::app::testing
