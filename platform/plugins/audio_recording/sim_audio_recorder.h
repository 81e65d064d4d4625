#pragma once

// SimAudioRecorder: a recorder without a microphone unless a test grants one. Without
// permission start() fails; with it, start and stop only keep state (no file is written).

#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/audio_recording/audio_recorder.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class SimAudioRecorder final : public AudioRecorder {
 public:
  explicit SimAudioRecorder(toolkit::async::Executor& executor) : _executor(executor) {}

  toolkit::async::Future<bool> hasPermission() override;
  toolkit::async::Future<void> start(std::string path) override;
  toolkit::async::Future<std::optional<std::string>> stop() override;
  toolkit::async::Future<bool> isRecording() override;

  void setPermission(bool granted) { _permission = granted; }
  // Every path recording was started into.
  const std::vector<std::string>& recordings() const { return _recordings; }

 private:
  toolkit::async::Executor& _executor;
  bool _permission = false;
  std::optional<std::string> _current;
  std::vector<std::string> _recordings;
};

}  // namespace korvel::plugins
