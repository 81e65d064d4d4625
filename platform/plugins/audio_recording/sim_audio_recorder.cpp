/*
 * Simulates recording with a single optional path: start fills it, stop empties it and returns it,
 * and its presence means that recording is on.
 */
#include "platform/plugins/audio_recording/sim_audio_recorder.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

toolkit::async::Future<bool> SimAudioRecorder::hasPermission() { return answerWith(_executor, _permission); }

toolkit::async::Future<void> SimAudioRecorder::start(std::string path) {
  if (!_permission) return answerWithError<void>(_executor, AudioRecordingException("no microphone permission"));
  // A refused start leaves the running recording and the list of paths untouched.
  if (_current) return answerWithError<void>(_executor, AudioRecordingException("already recording"));
  _recordings.push_back(path);
  _current = std::move(path);
  return answerWith(_executor);
}

toolkit::async::Future<std::optional<std::string>> SimAudioRecorder::stop() {
  std::optional<std::string> finished = std::move(_current);
  // A moved-from optional still holds a value; without the reset, isRecording would stay true and
  // the next start would fail.
  _current.reset();
  return answerWith(_executor, std::move(finished));
}

toolkit::async::Future<bool> SimAudioRecorder::isRecording() { return answerWith(_executor, _current.has_value()); }

}  // namespace korvel::plugins
