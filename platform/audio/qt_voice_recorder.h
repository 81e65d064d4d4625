#pragma once

// QtVoiceRecorder: VoiceRecorder on Qt Multimedia (a capture session of the default input
// device into a media recorder).
//
//   QtVoiceRecorder recorder(executor);     // the UI thread's executor
//
// Without an input device, permission is refused and start() fails at once: the back end is
// never asked to record from nothing. A start that neither runs nor fails within
// kStartBound fails. The input's own processing (gain, echo, noise) is not offered by Qt
// and stays as the device has it, which is off on the desktop.

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/voice_recorder.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::audio {

class QtVoiceRecorder final : public VoiceRecorder {
 public:
  static constexpr auto kStartBound = std::chrono::seconds(5);

  explicit QtVoiceRecorder(toolkit::async::Executor& executor);
  ~QtVoiceRecorder() override;

  toolkit::async::Future<bool> hasPermission() override;
  toolkit::async::Future<bool> hasAacEncoder() override;
  toolkit::async::Future<void> start(RecordingSettings settings) override;
  toolkit::async::Future<std::optional<std::string>> stop() override;
  bool isRecording() const override;

 private:
  struct Session;
  toolkit::async::Executor& _executor;
  std::unique_ptr<Session> _session;
};

}  // namespace korvel::audio
