#pragma once

// SpeechRoutes: the assistant's speech endpoints of the test backend. It does not listen or
// speak itself: the transcript and the reply audio are settings that a test gives it (the
// audio a WAV file, made by the test with a speech synthesiser), and it keeps what it was
// sent so that a test can look at the upload.
//
//   POST /assistant/speech-to-text  {audio_base64, mime_type}  -> {"schema": 1, "text": transcript}
//   POST /assistant/text-to-speech  {text}                     -> {"schema": 1, "audio_base64": reply audio}
//
// speech-to-text takes "audio/m4a" (an MP4 container) and "audio/wav" (RIFF WAVE) whose
// bytes are that kind, at most kMaxAudioBytes once decoded; anything else is 422
// "invalid_audio". text-to-speech takes a non-empty text of at most kMaxTextBytes of valid
// UTF-8, else 422 "validation_error". Without a transcript the answer has no "text"; without
// reply audio, "audio_base64" is empty. Both need a bearer token.

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class SpeechRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxAudioBytes = 2 * 1024 * 1024;
  static constexpr std::size_t kMaxTextBytes = 4000;
  static constexpr const char* kDefaultTranscript = "Connect me to the fastest server";

  // One upload to speech-to-text.
  struct Heard {
    std::string mimeType;
    std::string audio;  // the decoded bytes
  };

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // What speech-to-text answers from now on (none: no "text" field).
  void setTranscript(std::optional<std::string> transcript);
  // The file whose bytes text-to-speech answers from now on (none: an empty audio text). The
  // file is read at each request.
  void setReplyAudioFile(std::optional<std::filesystem::path> file);

  std::vector<Heard> heard() const;
  // The texts text-to-speech was asked to speak.
  std::vector<std::string> spoken() const;

 private:
  mutable std::mutex _mutex;
  std::optional<std::string> _transcript = std::string(kDefaultTranscript);
  std::optional<std::filesystem::path> _replyAudio;
  std::vector<Heard> _heard;
  std::vector<std::string> _spoken;
};

}  // namespace korvel::testing::backend
