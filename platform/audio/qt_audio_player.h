#pragma once

// QtAudioPlayer: AudioPlayer on Qt Multimedia (a media player into the default output).
//
//   QtAudioPlayer player(executor);         // the UI thread's executor
//
// Loading works without an output device (the file is opened and decoded); play() then
// fails with AudioException("no audio output device") rather than handing the back end a
// sink that is not there. A load that neither succeeds nor fails within kLoadBound fails.

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio_player.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/stream_controller.h"

namespace korvel::audio {

class QtAudioPlayer final : public AudioPlayer {
 public:
  static constexpr auto kLoadBound = std::chrono::seconds(10);

  explicit QtAudioPlayer(toolkit::async::Executor& executor);
  ~QtAudioPlayer() override;

  toolkit::async::Future<void> setFilePath(std::string path) override;
  toolkit::async::Future<void> play() override;
  toolkit::async::Future<void> pause() override;
  toolkit::async::Future<void> stop() override;

  bool playing() const override { return _playing; }
  toolkit::async::Stream<bool> playingChanges() override { return _playingChanges.stream(); }
  toolkit::async::Stream<PlayerState> processingStates() override { return _states.stream(); }

 private:
  struct Media;
  void setPlaying(bool playing);
  void setState(PlayerState state);
  void finishLoad(std::exception_ptr error);

  toolkit::async::Executor& _executor;
  std::unique_ptr<Media> _media;
  bool _playing = false;
  PlayerState _state = PlayerState::idle;
  std::optional<toolkit::async::Completer<void>> _loading;
  toolkit::async::Executor::TimerId _loadBound = 0;
  toolkit::async::StreamController<bool> _playingChanges;
  toolkit::async::StreamController<PlayerState> _states;
};

}  // namespace korvel::audio
