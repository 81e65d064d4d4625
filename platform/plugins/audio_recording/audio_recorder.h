#pragma once

// AudioRecorder: records from the microphone into a file.
//
//   recorder->hasPermission()        // Future<bool>
//   recorder->start("/tmp/note.m4a") // fails with AudioRecordingException when it cannot
//   recorder->stop()                 // Future<std::optional<std::string>>: the file, if any

#include <optional>
#include <string>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

class AudioRecordingException : public toolkit::async::AppException {
 public:
  explicit AudioRecordingException(std::string message)
      : AppException("AudioRecordingException", std::move(message)) {}
};

class AudioRecorder {
 public:
  virtual ~AudioRecorder() = default;

  virtual toolkit::async::Future<bool> hasPermission() = 0;
  virtual toolkit::async::Future<void> start(std::string path) = 0;
  virtual toolkit::async::Future<std::optional<std::string>> stop() = 0;
  virtual toolkit::async::Future<bool> isRecording() = 0;
};

}  // namespace korvel::plugins
