#include "platform/audio/audio_player.h"

namespace korvel::audio {

const char* playerStateName(PlayerState state) {
  switch (state) {
    case PlayerState::idle:
      return "idle";
    case PlayerState::loading:
      return "loading";
    case PlayerState::buffering:
      return "buffering";
    case PlayerState::ready:
      return "ready";
    case PlayerState::completed:
      return "completed";
  }
  return "idle";
}

}  // namespace korvel::audio
