/*
 * Turns the shared voice engine's state and the widget's props into two round buttons, and sends
 * their presses back to the engine. A build works out the icons, colours, tooltips and handlers
 * afresh; an empty handler is what disables a button. The engine's change notices come in through
 * _changed, which waits out a running frame if need be and hands over to _applyChange. That
 * rebuilds the row and puts a new failure in the message bar. The state itself stores just its
 * subscription and the last error key it handled.
 */
#include "app/features/assistant/voice/controls/zel_voice_controls.h"

#include <memory>
#include <utility>

#include "app/features/assistant/voice/engine/zel_voice.h"
#include "app/features/assistant/voice/controls/zel_voice_icons.h"
#include "app/features/assistant/voice/controls/zel_voice_look.h"
#include "app/features/assistant/voice/controls/zel_voice_texts.h"
#include "app/widgets/notice_impression.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace look = zel_voice_look;

namespace {

ui::WidgetPtr spinner(ui::Color colour) {
  return ui::CircularProgressIndicator::create({.color = colour, .strokeWidth = 2, .size = 20});
}

// A 40 x 40 round button whose tooltip is also what it says to readers.
ui::WidgetPtr voiceButton(const char* key, std::string tooltip, ui::WidgetPtr content, ui::Color colour,
                          std::function<void()> onPressed) {
  // Must be read before onPressed is moved into the inner button, since a moved-from function no
  // longer tells whether there was a handler.
  const bool enabled = onPressed != nullptr;
  // Braced initialisers run in the order written, so label and onTap take their copies before the
  // nested child moves tooltip and onPressed away. The inner semantics are excluded so that a
  // screen reader meets one button, not a button, a tooltip and an icon.
  return ui::Semantics::create(
      {.container = true,
       .excludeSemantics = true,
       .label = tooltip,
       .button = true,
       .enabled = enabled,
       .onTap = onPressed,
       .child = ui::Tooltip::create(
           {.message = std::move(tooltip),
            .excludeFromSemantics = true,
            .child = ui::TextButton::create({.key = ui::ValueKey<std::string>::make(key),
                                             .onPressed = std::move(onPressed),
                                             .style = {.foregroundColor = colour,
                                                       .cornerRadius = 20,
                                                       .padding = ui::EdgeInsets::all(0),
                                                       .minWidth = 40,
                                                       .minHeight = 40},
                                             .child = std::move(content)})})});
}

class ZelVoiceControlsState final : public ui::State<ZelVoiceControls> {
 public:
  void initState() override {
    // The listener holds a weak pointer: a strong one would make the state own a handle whose
    // callback owns the state, and neither would be freed.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _engine = zelVoiceEngine().addScopedListener([weak] {
      if (auto self = std::static_pointer_cast<ZelVoiceControlsState>(weak.lock())) self->_changed();
    });
  }
  void didUpdateWidget(const ZelVoiceControls& old) override {
    // Acts on the change from enabled to disabled, so further rebuilds that stay disabled do not
    // cancel again.
    if (old.props.enabled && !widget().props.enabled) zelVoiceEngine().cancel().ignore();
  }
  void dispose() override {
    // Unsubscribes before the base class tears the state down, so no engine notice arrives in
    // between.
    _engine.reset();
    State::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const ZelVoiceControlsProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ZelVoiceEngine& voice = zelVoiceEngine();
    // Listening and reading do not count as busy in the engine, which keeps the buttons pressable
    // for ending a dictation or pausing a reading.
    const bool active = p.enabled && !voice.busy();
    const bool micSpinner = p.sending && !voice.listening();
    // Compares the whole text. If a reading of "Tunnel up" is paused and replyText becomes
    // "Ready", the speaker offers to read "Ready" instead of resuming the old one.
    const bool thisPaused = voice.paused() && voice.readText() == p.replyText;

    const ui::Color micColour = voice.listening() ? look::accent : active ? look::normal : look::dimmed;
    ui::WidgetPtr micContent =
        micSpinner ? spinner(micColour)
                   : ui::Icon::create({.icon = voice.listening() ? zel_voice_icons::stop : zel_voice_icons::mic,
                                       .size = 22,
                                       .color = micColour});
    std::function<void()> onMic;
    // canStart guards the start of a dictation; one that is already listening can be stopped
    // without it.
    if (active && !micSpinner && (voice.listening() || p.canStart)) {
      // Copies onText because the props may be replaced before the press, and asks the engine
      // again at that moment whether it is listening.
      onMic = [onText = p.onText] {
        ZelVoiceEngine& engine = zelVoiceEngine();
        if (engine.listening()) {
          engine.stop().ignore();
        } else {
          engine.dictate(onText).ignore();
        }
      };
    }

    const bool reading = voice.reading();
    // Fetching is tested first, so its label wins over the others while the reply's audio is on
    // its way.
    const char* speakerTip = voice.fetchingReply() ? "zel_voice_reading"
                             : reading             ? "zel_voice_pause"
                             : thisPaused          ? "zel_voice_resume"
                                                   : "zel_voice_read";
    const ui::Color speakerColour = reading || thisPaused ? look::accent : active ? look::normal : look::dimmed;
    ui::WidgetPtr speakerContent =
        voice.fetchingReply()
            ? spinner(speakerColour)
            : ui::Icon::create({.icon = reading      ? zel_voice_icons::pause
                                        : thisPaused ? zel_voice_icons::play
                                                     : zel_voice_icons::speaker,
                                .size = 22,
                                .color = speakerColour});
    std::function<void()> onSpeaker;
    if (active && !voice.fetchingReply()) {
      // A reading can be paused even when canStart is off or a newer reply has arrived, since
      // neither is looked at here.
      if (reading || thisPaused) {
        onSpeaker = [reading] {
          if (reading) {
            // On a reading, stop() pauses, and resume() carries on with the audio already loaded.
            zelVoiceEngine().stop().ignore();
          } else {
            zelVoiceEngine().resume().ignore();
          }
        };
      } else if (p.canStart && p.replyText && !text::isBlank(*p.replyText)) {
        // The engine starts nothing for a blank text, so such a reply leaves the handler empty and
        // the button disabled.
        onSpeaker = [reply = *p.replyText] { zelVoiceEngine().read(reply).ignore(); };
      }
    }

    return ui::Row::create(
        {.mainAxisSize = ui::MainAxisSize::min,
         .children = {voiceButton(ZelVoiceControls::kMicKey,
                                  zelVoiceLabel(texts, voice.listening() ? "zel_voice_stop" : "zel_voice_dictate"),
                                  std::move(micContent), micColour, std::move(onMic)),
                      voiceButton(ZelVoiceControls::kSpeakerKey, zelVoiceLabel(texts, speakerTip),
                                  std::move(speakerContent), speakerColour, std::move(onSpeaker))}});
  }

 private:
  // The engine may report a change while a frame is being built or laid out, when setState is not
  // allowed. The change is then applied after the frame.
  void _changed() {
    if (!mounted()) return;
    ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
    // No binding counts as idle, so binding is not null where the callback is added below.
    const ui::SchedulerPhase phase = binding ? binding->scheduler().schedulerPhase() : ui::SchedulerPhase::idle;
    if (phase == ui::SchedulerPhase::idle || phase == ui::SchedulerPhase::postFrameCallbacks) {
      _applyChange();
      return;
    }
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    binding->addPostFrameCallback([weak](time::MonoTime) {
      auto self = std::static_pointer_cast<ZelVoiceControlsState>(weak.lock());
      // The widget may have left the tree between the notice and the end of the frame.
      if (self && self->mounted()) self->_applyChange();
    });
  }

  void _applyChange() {
    // Nothing is assigned in the closure because build reads the engine directly; the call just
    // asks for a rebuild.
    setState([] {});
    ZelVoiceEngine& voice = zelVoiceEngine();
    if (!voice.errorKey()) {
      // Forgetting the key once the engine has no error lets the same failure show again later:
      // error, cleared, error gives two messages, while repeated notices of one error give one.
      _lastShownError.reset();
      return;
    }
    if (voice.errorKey() == _lastShownError) return;
    _lastShownError = voice.errorKey();
    ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
    if (messenger == nullptr) return;
    const std::string key = *voice.errorKey();
    // The same blank test as in zelVoiceFailureMessage, so the longer time goes with a message
    // that has a second line. A detail of "  " gives the label alone for 4 s.
    const bool detailed = voice.errorDetail() && !text::isBlank(*voice.errorDetail());
    const std::string message =
        zelVoiceFailureMessage(zelVoiceLabel(ui::Localizations::of(context()), key), voice.errorDetail());
    messenger
        ->showSnackBar({.content = NoticeImpression::create(
                            {.reason = "zel_voice_failed",
                             .severity = "error",
                             .presentation = "snackbar",
                             .identity = key,
                             .child = ui::Text::create({.key = ui::ValueKey<std::string>::make(ZelVoiceControls::kFailureKey),
                                                        .data = message})}),
                        .duration = detailed ? ui::Duration(ZelVoiceControls::kDetailedFailureTime)
                                             : ui::Duration(ZelVoiceControls::kFailureTime)})
        .ignore();
  }

  // The subscription to the engine, not the engine itself; resetting it ends the notices.
  toolkit::async::ListenerHandle _engine;
  std::optional<std::string> _lastShownError;
};

}  // namespace

// Has to be a shared_ptr, because weak_from_this in the state yields an empty pointer otherwise
// and engine notices would be dropped.
std::shared_ptr<ui::StateBase> ZelVoiceControls::createState() const { return std::make_shared<ZelVoiceControlsState>(); }

}  // namespace korvel::app
