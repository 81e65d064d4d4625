// The voice controls on the voice engine of the test's world: what the microphone and the
// speaker show and do in each state of the engine and the conversation, how a failure
// reaches the message bar (once, with its detail cut at 300 UTF-16 units), and that leaving
// the enabled state cancels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/assistant/voice/controls/tests/voice_screen_world.h"
#include "app/features/assistant/voice/controls/zel_voice_controls.h"
#include "app/features/assistant/voice/controls/zel_voice_icons.h"
#include "app/features/assistant/voice/controls/zel_voice_texts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

// Plays the part of the panel around the controls: the fields hold the values it would pass, and a
// test changes them and calls `rebuild`. Engine, recorder and backend come from the world.
class ZelVoiceControlsTest : public VoiceScreenWorld {
 protected:
  // A snapshot of the fields: a later change reaches the controls only with the next `rebuild`.
  // Transcripts go to the fixture, so they outlast the widget that reported them.
  ZelVoiceControlsProps props() {
    return {.onText = [this](std::string t) { transcripts.push_back(std::move(t)); },
            .replyText = reply,
            .enabled = enabled,
            .canStart = canStart,
            .sending = sending};
  }
  void showControls() { host(ZelVoiceControls::create(props())); }
  // The panel builds the controls anew with its values.
  void rebuild() {
    host(ZelVoiceControls::create(props()));
  }
  // Looks at the callback instead of tapping, so asking has no effect on the engine.
  bool pressable(const char* button) {
    return tester.widget<ui::TextButton>(ui::find::byKey(key(button))).props.onPressed != nullptr;
  }
  // `settle` pumps 5 steps of 100 ms, so each press also moves the virtual clock by half a second,
  // which counts towards the time a message stays up.
  void press(const char* button) {
    tester.tap(ui::find::byKey(key(button)));
    settle();
  }
  // Searches the whole tree by the icon's data; the cast yields null for any other widget, which
  // then does not match.
  static bool showsIcon(const ui::IconData& icon) {
    return ui::find::byWidgetPredicate([icon](const ui::Widget& w) {
             auto* i = dynamic_cast<const ui::Icon*>(&w);
             return i != nullptr && i->props.icon == icon;
           }).exists();
  }
  static bool showsTooltip(const std::string& message) {
    return ui::find::byWidgetPredicate([message](const ui::Widget& w) {
             auto* t = dynamic_cast<const ui::Tooltip*>(&w);
             return t != nullptr && t->props.message == message;
           }).exists();
  }
  // No value means that no message is up, which keeps that case apart from a message with an empty
  // text.
  std::optional<std::string> failureShown() {
    const ui::Finder bar = ui::find::byKey(key(ZelVoiceControls::kFailureKey));
    if (!bar.exists()) return std::nullopt;
    return tester.widget<ui::Text>(bar).props.data;
  }

  // The defaults describe an idle conversation with a reply, so a test sets only what differs from
  // that.
  std::optional<std::string> reply = "Your tunnel is up.";
  bool enabled = true;
  bool canStart = true;
  bool sending = false;
  std::vector<std::string> transcripts;
};

TEST_F(ZelVoiceControlsTest, TheMicrophoneStartsAndEndsADictationAndHandsOverTheTranscript) {
  // Set before the dictation ends, because the backend answers the recording with this text.
  speech().setTranscript("Which server is fastest?");
  showControls();
  EXPECT_TRUE(showsIcon(zel_voice_icons::mic));
  EXPECT_TRUE(showsTooltip("Dictate message"));
  ui::SemanticsTester semantics(tester);
  EXPECT_NO_THROW(semantics.find({.label = "Dictate message", .button = true, .enabled = true})) << semantics.dump();
  press(ZelVoiceControls::kMicKey);
  // An assertion rather than an expectation: without a running dictation the stop steps below
  // would prove nothing.
  ASSERT_TRUE(engine->listening());
  EXPECT_TRUE(showsIcon(zel_voice_icons::stop));
  EXPECT_TRUE(showsTooltip("Stop voice"));
  semantics.tap("Stop voice");  // as a reader would
  // The tap through the semantics tree does not go through `press`, so the transcription needs its
  // own time to arrive.
  settle();
  // Comparing the whole list also proves that the transcript was handed over exactly once.
  EXPECT_EQ(transcripts, std::vector<std::string>{"Which server is fastest?"});
  EXPECT_TRUE(showsIcon(zel_voice_icons::mic));
}

TEST_F(ZelVoiceControlsTest, WhatCanBePressedWhileTheConversationIsBusyOrHasNoReply) {
  // The controller is busy: the panel passes enabled off and sending on.
  enabled = false;
  sending = true;
  showControls();
  EXPECT_TRUE(ui::find::byType<ui::CircularProgressIndicator>().exists());
  EXPECT_FALSE(pressable(ZelVoiceControls::kMicKey));
  EXPECT_FALSE(pressable(ZelVoiceControls::kSpeakerKey));

  enabled = true;
  sending = false;
  // A missing reply and one made only of white space must look the same to the speaker, and
  // neither may hold back the microphone.
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("  \n ")}) {
    reply = none;
    rebuild();
    EXPECT_FALSE(pressable(ZelVoiceControls::kSpeakerKey)) << "no reply to read";
    EXPECT_TRUE(pressable(ZelVoiceControls::kMicKey));
  }
  canStart = false;  // a failed request waits for its retry
  // The reply is put back so that `canStart` alone can be what disables the speaker; with the
  // blank reply left over from the loop, the check would pass for the wrong reason.
  reply = "Your tunnel is up.";
  rebuild();
  EXPECT_FALSE(pressable(ZelVoiceControls::kMicKey));
  EXPECT_FALSE(pressable(ZelVoiceControls::kSpeakerKey));
}

TEST_F(ZelVoiceControlsTest, TheSpeakerReadsPausesResumesAndTakesTheNewestReply) {
  replyAudioFile();
  showControls();
  press(ZelVoiceControls::kSpeakerKey);
  ASSERT_TRUE(engine->reading());
  EXPECT_TRUE(showsIcon(zel_voice_icons::pause));
  EXPECT_TRUE(showsTooltip("Pause reading"));
  // The same button goes on from here by the engine's state: reading to paused, paused to reading,
  // and back to paused.
  press(ZelVoiceControls::kSpeakerKey);
  ASSERT_TRUE(engine->paused());
  EXPECT_TRUE(showsIcon(zel_voice_icons::play));
  EXPECT_TRUE(showsTooltip("Resume reading"));
  press(ZelVoiceControls::kSpeakerKey);
  EXPECT_TRUE(engine->reading());
  // Left paused on purpose, since the next part needs an older reply that is halted but not
  // finished.
  press(ZelVoiceControls::kSpeakerKey);
  ASSERT_TRUE(engine->paused());

  // A newer reply: the paused one is not this one; pressing reads the new one.
  reply = "Connected to Amsterdam.";
  rebuild();
  // The speaker icon rather than the play icon: resuming is offered only while the paused text is
  // the reply now shown.
  EXPECT_TRUE(showsIcon(zel_voice_icons::speaker));
  press(ZelVoiceControls::kSpeakerKey);
  EXPECT_TRUE(engine->reading());
  EXPECT_EQ(engine->readText(), reply);
  // The backend was asked for the new text, so this is a fresh reading and not the old audio
  // resumed.
  EXPECT_EQ(speech().spoken().back(), "Connected to Amsterdam.");
}

TEST_F(ZelVoiceControlsTest, TheSpeakerDuringADictationAndTheMicrophoneDuringAReadingReplaceEachOther) {
  replyAudioFile();
  showControls();
  press(ZelVoiceControls::kMicKey);
  ASSERT_TRUE(engine->listening());
  press(ZelVoiceControls::kSpeakerKey);
  EXPECT_FALSE(engine->listening());
  EXPECT_TRUE(engine->reading());
  EXPECT_TRUE(speech().heard().empty()) << "the dictation was cancelled, not transcribed";

  // The other direction: one press both ends the reading and starts recording, with no separate
  // stop in between.
  press(ZelVoiceControls::kMicKey);
  EXPECT_FALSE(engine->reading());
  EXPECT_TRUE(engine->listening());
}

TEST_F(ZelVoiceControlsTest, LeavingTheEnabledStateCancelsWhatRecordsOrReads) {
  showControls();
  press(ZelVoiceControls::kMicKey);
  ASSERT_TRUE(engine->listening());
  enabled = false;  // the panel closed
  // No button is pressed here, so the cancelling can only come from the changed `enabled` value.
  rebuild();
  EXPECT_FALSE(engine->listening());
  // Asked of the recorder too, because the engine could report that it has stopped while the
  // device went on recording.
  EXPECT_FALSE(recorder->isRecording());
}

TEST_F(ZelVoiceControlsTest, AFailureShowsOnceInTheMessageBarForAsLongAsItsDetailNeeds) {
  // A refused permission gives a failure without a detail, the case with the shorter display time.
  recorder->permission = false;
  showControls();
  press(ZelVoiceControls::kMicKey);
  EXPECT_EQ(failureShown(), std::optional<std::string>(
                                "Voice is unavailable on this device. You can type your message."));
  tester.pump(ZelVoiceControls::kFailureTime + 1s);
  settle();
  EXPECT_EQ(failureShown(), std::nullopt) << "4 s without a detail";

  // With a detail: 12 s.
  recorder->permission = true;
  // Two refusals, one for each configuration that the detail below names: the custom one is tried
  // first, then the default one.
  recorder->startRefusals = 2;
  press(ZelVoiceControls::kMicKey);
  EXPECT_EQ(failureShown(), std::optional<std::string>("Voice could not start. Check device permissions and try again.\n"
                                                       "custom config: device busy | default config: device busy"));
  // The same wait that ended the message without a detail: about 5.5 s have passed with the press,
  // which is still short of 12 s.
  tester.pump(ZelVoiceControls::kFailureTime + 1s);
  EXPECT_TRUE(failureShown().has_value());
  // Another 12 s on top of those 5.5 s is well past the end of the longer display time.
  tester.pump(ZelVoiceControls::kDetailedFailureTime);
  settle();
  EXPECT_EQ(failureShown(), std::nullopt);

  // The same key still set is not shown again on the next change.
  rebuild();
  // A notification without any change in the engine. Together with the rebuild above it covers
  // both ways the controls are refreshed, and neither may bring the old failure back.
  engine->notifyListeners();
  settle();
  EXPECT_EQ(failureShown(), std::nullopt);
}

// Needs no fixture, as the message is computed from the label and the detail alone.
TEST(ZelVoiceTextsTest, TheDetailIsCutAtThreeHundredUtf16UnitsAndBlankOnesLeftOut) {
  const std::string label = "Voice could not start.";
  struct Case {
    std::optional<std::string> detail;
    std::string shown;
  };
  // Exactly at the bound, where nothing is cut and no ellipsis is added; one more character tips
  // it over.
  const std::string exactly(300, 'x');
  const std::string pairs = std::string(299, 'x') + "\U0001F600";  // 301 units: the pair is not split
  // The ellipsis comes on top of the 300 units: 300 x and a y become 300 x and "…". The emoji
  // takes two UTF-16 units, so 299 + 2 = 301 is too long, and a cut at 300 would halve it; the
  // text therefore ends after 299. The last case shows that blanks around a detail are trimmed.
  const std::vector<Case> cases{
      {std::nullopt, label},
      {std::string("  \n "), label},
      {exactly, label + "\n" + exactly},
      {exactly + "y", label + "\n" + exactly + "…"},
      {pairs, label + "\n" + std::string(299, 'x') + "…"},
      {std::string(" HTTP 503 tts_down "), label + "\nHTTP 503 tts_down"},
  };
  for (const Case& c : cases) EXPECT_EQ(zelVoiceFailureMessage(label, c.detail), c.shown);
}

}  // namespace
}  // namespace korvel::app::testing
