// The voice controls and the trigger as users see them, in English and Arabic at both
// pixel ratios: idle with a reply to read, listening, reading, and while a message is sent;
// and the unread badge's counts. PNGs: test_output/screens/zel_voice_<state>_<look>.png and
// zel_unread_badge_<look>.png.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/features/assistant/voice/engine/tests/voice_fakes.h"
#include "app/features/assistant/voice/trigger/zel_trigger.h"
#include "app/features/assistant/voice/trigger/zel_unread_badge.h"
#include "app/features/assistant/voice/engine/zel_voice.h"
#include "app/features/assistant/voice/controls/zel_voice_controls.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/crypto/base64.h"
#include "lib/files/private_scratch.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;
using namespace screen_testing;
using namespace std::chrono_literals;

// Renders the trigger and the voice controls with fake audio and a fake backend, once per state in
// each look, and the unread badge in a second test. For each picture a new screen, HTTP adapter
// and engine are set up before the widgets are shown, the engine is put into its state, and a
// fixed number of frames is pumped. The voice test then takes it all down in the reverse
// direction, so that no engine state or session reaches the next picture. Idle and sending start
// no voice operation; sending differs just in the properties given to the controls.
enum class Shown { idle, listening, reading, sending };

const char* nameOf(Shown s) {
  switch (s) {
    case Shown::idle:
      return "idle";
    case Shown::listening:
      return "listening";
    case Shown::reading:
      return "reading";
    case Shown::sending:
      return "sending";
  }
  // Each enumerator returns inside the switch, so this covers just a value outside the enum.
  return "idle";
}

TEST(ZelVoiceScreensTest, TheControlsAndTheTriggerInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  std::error_code ec;
  // One private folder serves as the temporary directory of all the engines below, so a single
  // removal at the end is enough.
  const std::filesystem::path parent =
      files::makePrivateFolder(std::filesystem::temp_directory_path(), "korvel-voice-shots-", ec);
  ASSERT_FALSE(ec);
  // The explicit length of 16 keeps the zero bytes: built from the bare literal, the string would
  // end at the first of them, after 5 characters. With the 40 filler bytes the audio is 56 bytes
  // long.
  const std::string wav = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(40, '\1');
  for (const ScreenLook& look : screenLooks()) {
    for (Shown shown : {Shown::idle, Shown::listening, Shown::reading, Shown::sending}) {
      SCOPED_TRACE(look.name() + " " + nameOf(shown));
      AppScreen screen(look, {420, 200});
      ui::WidgetTester& tester = screen.tester();
      auto http = toolkit::http::FakeHttpAdapter::create(tester.executor());
      // Any request gets this same audio reply, which is what a reading needs to go from fetching
      // to playing.
      http->setHandler([wav](const toolkit::http::FakeRequest&) {
        return toolkit::http::FakeReply::json(
            200, json::Json{{"status", "success"},
                            {"data", {{"schema", 1}, {"audio_base64", crypto::base64Encode(crypto::asBytes(wav))}}}});
      });
      MyAPI::reset();
      ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), http));
      // A voice operation belongs to the account it started for, so the session is in place before
      // the engine is used.
      MyAPI::_adoptTokens(accessTokenOf("owner-9"), "rt-9");
      auto recorder = std::make_shared<FakeRecorder>(tester.executor());
      auto player = std::make_shared<FakePlayer>(tester.executor());
      // Installed before the widgets are shown, because the trigger's state adds its listener to
      // the process's engine when it is created.
      ZelVoiceEngine& voice = installZelVoiceEngine({
          .recorder = recorder,
          .makePlayer = [player]() -> std::shared_ptr<audio::AudioPlayer> { return player; },
          .temporaryDirectory = [parent] { return parent; },
      });
      // A translated text doubles as the reply, so the pictures need no wording of their own for
      // each language.
      const std::string reply = screen.texts()->tr("zel_voice_read");
      screen.show(ui::ColoredBox::create(
          {.color = ui::Color(0xFF0E1420),
           .child = ui::Center::create(
               {.child = ui::Column::create(
                    {.mainAxisSize = ui::MainAxisSize::min,
                     .children = {ZelTrigger::create({}), ui::SizedBox::create({.height = 24}),
                                  ZelVoiceControls::create({.onText = [](std::string) {},
                                                            .replyText = reply,
                                                            .enabled = shown != Shown::sending,
                                                            .canStart = shown != Shown::sending,
                                                            .sending = shown == Shown::sending})}})})}));
      // The futures are ignored: the operation moves on while the frames below are pumped on the
      // same executor.
      if (shown == Shown::listening) voice.dictate([](std::string) {}).ignore();
      if (shown == Shown::reading) voice.read(reply).ignore();
      // The pulse and the spinner never settle: a few frames, then the picture.
      for (int i = 0; i < 8; ++i) tester.pump(100ms);
      // Confirms the engine's state before the picture, so that a dictation or reading that did
      // not start fails here and not merely as a changed image.
      EXPECT_EQ(voice.listening(), shown == Shown::listening);
      EXPECT_EQ(voice.reading(), shown == Shown::reading);
      screen.waitForImages();
      screen.screenshot(std::string("zel_voice_") + nameOf(shown));
      screen.expectCleanAssets();
      // The order matters: the operation is cancelled, the empty box takes the trigger and its
      // listeners out of the tree, and the executor runs the clean-up that is left, all before the
      // session and endpoint are reset.
      voice.cancel().ignore();
      tester.pumpWidget(ui::SizedBox::create({}));
      tester.executor().runUntilIdle();
      MyAPI::reset();
      ApiEndpoint::setContext({});
    }
  }
  std::filesystem::remove_all(parent);
}

TEST(ZelVoiceScreensTest, TheUnreadBadgeInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {240, 80});
    ui::WidgetList badges;
    // 9 and 10 lie on either side of the change to "9+", so the row reads 1, 9, 9+, 9+.
    for (int count : {1, 9, 10, 250}) {
      badges.push_back(ZelUnreadBadge::create({.count = count}));
      badges.push_back(ui::SizedBox::create({.width = 12}));
    }
    screen.show(ui::ColoredBox::create(
        {.color = ui::Color(0xFF0E1420),
         .child = ui::Center::create(
             {.child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(badges)})})}));
    // Settling is possible here, since the badges are shown without the trigger and its repeating
    // pulse.
    screen.tester().pumpAndSettle();
    screen.screenshot("zel_unread_badge");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app::testing
