#pragma once

// AudioPlayer: plays one local audio file at a time.
//
//   co_await player.setFilePath(file);      // fails with AudioException if it cannot be loaded
//   player.playingChanges().listen([](bool playing) { ... });
//   player.processingStates().listen([](PlayerState s) { if (s == PlayerState::completed) ... });
//   player.play();  player.pause();  player.stop();
//
// Both streams are broadcast and carry changes only (a repeated value is not sent again);
// playing() is the flag's current value. stop() releases the loaded file. Used on the UI
// thread.

#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/stream.h"

namespace korvel::audio {

enum class PlayerState { idle, loading, buffering, ready, completed };

const char* playerStateName(PlayerState state);

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;

  virtual toolkit::async::Future<void> setFilePath(std::string path) = 0;
  // Starts or continues playback; completes once the player took the request.
  virtual toolkit::async::Future<void> play() = 0;
  // Pauses and keeps the position.
  virtual toolkit::async::Future<void> pause() = 0;
  virtual toolkit::async::Future<void> stop() = 0;

  virtual bool playing() const = 0;
  virtual toolkit::async::Stream<bool> playingChanges() = 0;
  virtual toolkit::async::Stream<PlayerState> processingStates() = 0;
};

}  // namespace korvel::audio
