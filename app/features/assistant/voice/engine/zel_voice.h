#pragma once

// The process's voice engine and the routines its users call. The engine is made on first
// use, on the UI thread, with the desktop's audio (Qt Multimedia) and the platform's
// temporary directory; it is never freed. Tests put an engine of their own world in its
// place before anything uses it.
//
//   zelVoiceEngine().dictate(onText);      if (zelVoiceListening()) ...
//   zelSpeak(reply);                       zelVoiceCancel();  zelVoiceHandleBackgrounded();
//   installZelVoiceEngine({.recorder = fake, .makePlayer = ..., .temporaryDirectory = ...});

#include <string>

#include "app/features/assistant/voice/engine/zel_voice_engine.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

ZelVoiceEngine& zelVoiceEngine();
// Replaces the process's engine by one on `context` (tests; the old one stays alive, as
// every process-wide engine does, for whoever still listens to it).
ZelVoiceEngine& installZelVoiceEngine(ZelVoiceContext context);
// The desktop's recorder and player on the current executor, below the system's
// temporary directory.
ZelVoiceContext desktopVoiceContext();

bool zelVoiceListening();
bool zelVoiceReading();
toolkit::async::Future<void> zelSpeak(std::string text);
toolkit::async::Future<void> zelVoiceCancel();
toolkit::async::Future<void> zelVoiceHandleBackgrounded();

}  // namespace korvel::app
