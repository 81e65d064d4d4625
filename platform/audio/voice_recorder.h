#pragma once

// VoiceRecorder: records the default input device into a file.
//
//   if (co_await recorder.hasPermission()) {
//     co_await recorder.start({.path = file, .encoder = AudioEncoder::aacLc, .bitRate = 32000});
//     std::optional<std::string> recorded = co_await recorder.stop();
//   }
//
// start() completes once recording runs and fails with AudioException otherwise; stop()
// gives the finished file's path, or none when nothing was recorded. Used on the UI thread.

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::audio {

enum class AudioEncoder { aacLc, wav };

struct RecordingSettings {
  std::string path;
  AudioEncoder encoder = AudioEncoder::aacLc;
  int bitRate = 128000;
  int sampleRate = 44100;
  int channels = 2;
  // The input's own processing of the voice; off leaves the signal as the device gives it.
  bool autoGain = false;
  bool echoCancel = false;
  bool noiseSuppress = false;
};

class VoiceRecorder {
 public:
  virtual ~VoiceRecorder() = default;

  // Whether a microphone may be used: on the desktop, whether there is one.
  virtual toolkit::async::Future<bool> hasPermission() = 0;
  // Whether recordings can be encoded as AAC-LC.
  virtual toolkit::async::Future<bool> hasAacEncoder() = 0;
  virtual toolkit::async::Future<void> start(RecordingSettings settings) = 0;
  virtual toolkit::async::Future<std::optional<std::string>> stop() = 0;
  virtual bool isRecording() const = 0;
};

}  // namespace korvel::audio
