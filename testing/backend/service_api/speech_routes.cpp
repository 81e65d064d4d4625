/*
 * Plays the assistant's speech service with prepared answers: it checks an upload or a text,
 * records it and replies with the transcript or audio file set by the test. The settings and the
 * two records are guarded by the module's own mutex, as tests may use them while requests are
 * answered; the shared state is not used.
 */
#include "testing/backend/service_api/speech_routes.h"

#include <utility>

#include "lib/crypto/base64.h"
#include "lib/files/bounded_read.h"
#include "lib/text/utf8.h"

namespace korvel::testing::backend {

namespace {

// Whether the bytes are of the kind the MIME type names: an MP4 container ("ftyp" box
// first) for "audio/m4a", RIFF WAVE for "audio/wav".
bool isAudioOfType(const std::string& bytes, const std::string& mimeType) {
  // The length is tested first because `compare` throws when its start lies beyond the end of the
  // string.
  if (mimeType == "audio/m4a") return bytes.size() >= 12 && bytes.compare(4, 4, "ftyp") == 0;
  if (mimeType == "audio/wav") return bytes.size() >= 44 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
  return false;
}

// Null stands for a missing field and for one that is not a string. The pointer leads into `body`,
// which must outlive it.
const std::string* textField(const json::Json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// An empty string is not the same as none: it still gives a "text" field, with nothing in it.
void SpeechRoutes::setTranscript(std::optional<std::string> transcript) {
  std::lock_guard<std::mutex> lock(_mutex);
  _transcript = std::move(transcript);
}

void SpeechRoutes::setReplyAudioFile(std::optional<std::filesystem::path> file) {
  std::lock_guard<std::mutex> lock(_mutex);
  _replyAudio = std::move(file);
}

std::vector<SpeechRoutes::Heard> SpeechRoutes::heard() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _heard;
}

std::vector<std::string> SpeechRoutes::spoken() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _spoken;
}

// Checks run from the outside in: route, bearer, method, body, then fields. Only input that passes
// them all is recorded, so `heard` and `spoken` hold no refused uploads or texts.
std::optional<BackendAnswer> SpeechRoutes::answer(const ReceivedRequest& request, ServiceApiState&) {
  const bool toText = request.route == "/assistant/speech-to-text";
  const bool toSpeech = request.route == "/assistant/text-to-speech";
  if (!toText && !toSpeech) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  if (request.method != "POST") return refusal(405, "method_not_allowed", "Method not allowed");
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(422, "validation_error", "A JSON object is required");

  if (toText) {
    const std::string* audio = textField(*body, "audio_base64");
    const std::string* mimeType = textField(*body, "mime_type");
    if (audio == nullptr || mimeType == nullptr) return refusal(422, "validation_error", "audio_base64 and mime_type are required");
    // Measured on the encoded text, so that a huge upload is refused before it is decoded. Base64
    // writes 3 bytes as 4 characters: 2097152 / 3 + 1 = 699051 groups, or 2796204 characters.
    if (audio->size() > (kMaxAudioBytes / 3 + 1) * 4) return refusal(422, "invalid_audio", "The recording is too large");
    const std::optional<crypto::Bytes> bytes = crypto::base64Decode(*audio);
    if (!bytes || bytes->empty()) return refusal(422, "invalid_audio", "The recording is not standard base64 audio");
    std::string decoded(bytes->begin(), bytes->end());
    if (!isAudioOfType(decoded, *mimeType)) return refusal(422, "invalid_audio", "The recording is not " + *mimeType);
    std::lock_guard<std::mutex> lock(_mutex);
    _heard.push_back(Heard{.mimeType = *mimeType, .audio = std::move(decoded)});
    json::Json data{{"schema", 1}};
    if (_transcript) data["text"] = *_transcript;
    return success(std::move(data));
  }

  const std::string* text = textField(*body, "text");
  // The limit counts bytes, not characters: 4000 bytes hold 2000 letters of two bytes each.
  if (text == nullptr || text->empty() || text->size() > kMaxTextBytes || !text::isValidUtf8(*text)) {
    return refusal(422, "validation_error", "text is required");
  }
  std::optional<std::filesystem::path> file;
  {
    // The path is copied under the lock and the file read after it, so slow disk access does not
    // hold up other calls. The text is recorded first and so stays in `spoken` even if the read
    // fails with 503.
    std::lock_guard<std::mutex> lock(_mutex);
    _spoken.push_back(*text);
    file = _replyAudio;
  }
  std::string audio;
  if (file) {
    const files::BoundedRead read = files::readFileBounded(*file, kMaxAudioBytes);
    if (read.status != files::BoundedReadStatus::ok) return refusal(503, "tts_unavailable", "The reply audio cannot be read");
    audio = crypto::base64Encode(crypto::asBytes(read.bytes));
  }
  return success(json::Json{{"schema", 1}, {"audio_base64", audio}});
}

}  // namespace korvel::testing::backend
