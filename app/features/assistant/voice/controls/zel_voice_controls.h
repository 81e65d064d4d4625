#pragma once

// ZelVoiceControls: the microphone and speaker buttons of the assistant's composer row. The
// microphone starts and ends a dictation; the speaker reads the latest reply aloud, pauses
// and resumes it. The controls show the voice engine's failures in the screen's message bar
// (12 s with a technical detail, 4 s without), each failure once.
//
//   ZelVoiceControls::create({.key = revisionKey, .onText = appendAndSend, .replyText = latestReply,
//                             .enabled = open && signedIn && !busy, .canStart = ..., .sending = busy})
//
// Turning `enabled` off (the panel closes, the user signs out, a message starts sending)
// cancels whatever the engine records or reads.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ZelVoiceControlsProps {
  toolkit::ui::KeyRef key;
  std::function<void(std::string)> onText;
  std::optional<std::string> replyText;
  bool enabled = false;
  bool canStart = false;
  bool sending = false;
};

class ZelVoiceControls final
    : public toolkit::ui::PropsWidget<ZelVoiceControls, toolkit::ui::StatefulWidget, ZelVoiceControlsProps> {
 public:
  static constexpr const char* kMicKey = "zel_voice_mic";
  static constexpr const char* kSpeakerKey = "zel_voice_speaker";
  static constexpr const char* kFailureKey = "zel_voice_failure";
  static constexpr auto kDetailedFailureTime = std::chrono::seconds(12);
  static constexpr auto kFailureTime = std::chrono::seconds(4);

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
