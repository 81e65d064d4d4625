/*
 * Holds the process's voice engines in a list and sends the free functions below to the last one.
 * zelVoiceEngine() fills an empty list with a desktop engine, while installZelVoiceEngine()
 * appends, so earlier engines stay alive.
 */
#include "app/features/assistant/voice/engine/zel_voice.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/audio/qt_audio_player.h"
#include "platform/audio/qt_voice_recorder.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace {

// Every engine the process made; the last is the one in use.
std::vector<std::unique_ptr<ZelVoiceEngine>>& engines() {
  // Allocated once and not freed, so no engine is destroyed while the process tears down its
  // static objects.
  static auto* made = new std::vector<std::unique_ptr<ZelVoiceEngine>>();
  return *made;
}

}  // namespace

ZelVoiceContext desktopVoiceContext() {
  // makePlayer keeps a reference to this executor, which therefore has to outlive the context and
  // the engine built on it.
  toolkit::async::Executor& executor = toolkit::async::detail::requireCurrentExecutor("the voice engine");
  return ZelVoiceContext{
      .recorder = std::make_shared<audio::QtVoiceRecorder>(executor),
      .makePlayer = [&executor]() -> std::shared_ptr<audio::AudioPlayer> {
        return std::make_shared<audio::QtAudioPlayer>(executor);
      },
      .temporaryDirectory = [] { return std::filesystem::temp_directory_path(); },
  };
}

ZelVoiceEngine& zelVoiceEngine() {
  if (engines().empty()) engines().push_back(std::make_unique<ZelVoiceEngine>(desktopVoiceContext()));
  return *engines().back();
}

ZelVoiceEngine& installZelVoiceEngine(ZelVoiceContext context) {
  // References handed out earlier stay valid: a growing vector moves the unique_ptrs, not the
  // engines they own.
  engines().push_back(std::make_unique<ZelVoiceEngine>(std::move(context)));
  return *engines().back();
}

bool zelVoiceListening() { return zelVoiceEngine().listening(); }
bool zelVoiceReading() { return zelVoiceEngine().reading(); }
toolkit::async::Future<void> zelSpeak(std::string text) { return zelVoiceEngine().read(std::move(text)); }
toolkit::async::Future<void> zelVoiceCancel() { return zelVoiceEngine().cancel(); }
toolkit::async::Future<void> zelVoiceHandleBackgrounded() { return zelVoiceEngine().handleBackgrounded(); }

}  // namespace korvel::app
