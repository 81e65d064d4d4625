/*
 * Implements the recorder and player interfaces with public switches that a test sets beforehand
 * and counters it reads afterwards. A call is answered with a finished future, a refusal, or a
 * held completer that the test finishes itself. The recorder's state is the path it was started
 * with; the player's is its playing flag and processing state, whose changes go out on two
 * broadcast streams.
 */
#pragma once

// Stand-ins for the desktop's audio in the voice engine's tests on virtual time: a recorder
// that "records" given bytes into its file when stopped, and a player whose playback the
// test moves along (playing, paused, at its end). Both answer through futures on the test's
// executor and can hold an answer back to open a race.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_exception.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/voice_recorder.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/stream_controller.h"

namespace korvel::app::testing {

namespace async = toolkit::async;

// The type must be spelled out where the value alone would deduce another one, as stop() does for
// std::nullopt.
template <class T>
async::Future<T> answered(async::Executor& executor, T value) {
  async::Completer<T> done(executor);
  done.complete(std::move(value));
  return done.future();
}
inline async::Future<void> answered(async::Executor& executor) {
  async::Completer<void> done(executor);
  done.complete();
  return done.future();
}
// The failure travels in the future and is not thrown from the call, so the engine meets it where
// it awaits the answer.
inline async::Future<void> refused(async::Executor& executor, const std::string& reason) {
  async::Completer<void> done(executor);
  done.completeError(std::make_exception_ptr(audio::AudioException(reason)));
  return done.future();
}

class FakeRecorder final : public audio::VoiceRecorder {
 public:
  explicit FakeRecorder(async::Executor& executor) : _executor(executor) {}

  async::Future<bool> hasPermission() override { return answered(_executor, permission); }
  async::Future<bool> hasAacEncoder() override { return answered(_executor, aac); }
  async::Future<void> start(audio::RecordingSettings s) override {
    // Refused calls are noted too: with startRefusals at 1, a start and its retry leave two
    // entries.
    starts.push_back(s);
    if (startRefusals > 0) {
      --startRefusals;
      return refused(_executor, "device busy");
    }
    // The path is set while the answer is still held, so isRecording() is already true and a
    // stop() in that gap writes the file.
    if (holdStart) {
      heldStart.emplace(_executor);
      _path = s.path;
      return heldStart->future();
    }
    _path = s.path;
    return answered(_executor);
  }
  async::Future<std::optional<std::string>> stop() override {
    ++stops;
    if (!_path) return answered<std::optional<std::string>>(_executor, std::nullopt);
    // Taking the path out ends the recording; a second stop() finds none, writes nothing and
    // answers nullopt.
    const std::string path = *std::exchange(_path, std::nullopt);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << recording;
    return answered<std::optional<std::string>>(_executor, path);
  }
  bool isRecording() const override { return _path.has_value(); }

  bool permission = true;
  bool aac = true;
  int startRefusals = 0;
  bool holdStart = false;
  std::optional<async::Completer<void>> heldStart;
  // What a stopped recording holds.
  std::string recording = std::string("\0\0\0\x18", 4) + "ftypM4A recorded voice";
  std::vector<audio::RecordingSettings> starts;
  int stops = 0;

 private:
  async::Executor& _executor;
  std::optional<std::string> _path;
};

class FakePlayer final : public audio::AudioPlayer {
 public:
  explicit FakePlayer(async::Executor& executor)
      : _executor(executor),
        _playing(async::StreamController<bool>::broadcast(executor)),
        _states(async::StreamController<audio::PlayerState>::broadcast(executor)) {}

  // The path is noted before any refusal, and the state moves to ready on success alone.
  async::Future<void> setFilePath(std::string path) override {
    loads.push_back(path);
    if (!std::filesystem::exists(path)) return refused(_executor, "no such file");
    // Kept as a copy because the engine deletes the file when the reading ends.
    loadedBytes = std::string(std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {});
    if (refuseLoad) return refused(_executor, "cannot decode");
    state(audio::PlayerState::ready);
    return answered(_executor);
  }
  async::Future<void> play() override {
    ++plays;
    if (refusePlay) return refused(_executor, "no audio output device");
    // A held play leaves playing() false, and completing heldPlay does not change that; a test
    // that wants sound running calls setPlaying(true) as well.
    if (holdPlay) {
      heldPlay.emplace(_executor);
      return heldPlay->future();
    }
    setPlaying(true);
    return answered(_executor);
  }
  async::Future<void> pause() override {
    ++pauses;
    setPlaying(false);
    return answered(_executor);
  }
  async::Future<void> stop() override {
    ++stopsCount;
    setPlaying(false);
    state(audio::PlayerState::idle);
    return answered(_executor);
  }
  bool playing() const override { return _isPlaying; }
  async::Stream<bool> playingChanges() override { return _playing.stream(); }
  async::Stream<audio::PlayerState> processingStates() override { return _states.stream(); }

  // The reply played to its end.
  void reachEnd() {
    // Listeners hear that playing ended before they hear completed, so for a moment the end looks
    // like a pause.
    setPlaying(false);
    state(audio::PlayerState::completed);
  }
  void setPlaying(bool on) {
    // Repeats are swallowed: pause() on a silent player raises pauses but sends no event.
    if (on == _isPlaying) return;
    _isPlaying = on;
    _playing.add(on);
  }
  void state(audio::PlayerState s) {
    if (s == _state) return;
    // Stored before it is sent. Loading twice without a stop() between sends ready once.
    _state = s;
    _states.add(s);
  }

  bool refuseLoad = false;
  bool refusePlay = false;
  bool holdPlay = false;
  std::optional<async::Completer<void>> heldPlay;
  std::vector<std::string> loads;
  std::string loadedBytes;
  int plays = 0;
  int pauses = 0;
  int stopsCount = 0;

 private:
  async::Executor& _executor;
  async::StreamController<bool> _playing;
  async::StreamController<audio::PlayerState> _states;
  bool _isPlaying = false;
  audio::PlayerState _state = audio::PlayerState::idle;
};

}  // namespace korvel::app::testing
