/*
 * Turns the signals of a Qt media player into the futures and broadcast streams of AudioPlayer.
 * setFilePath() opens a pending load, and finishLoad() settles it for whichever comes first: a
 * media status, an error, the time limit, a newer load or stop(). Later arrivals find nothing
 * pending. Playback and media status also pass through setPlaying() and setState(), which drop
 * repeats before the streams see them.
 */
#include "platform/audio/qt_audio_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <utility>

#include "platform/audio/audio_exception.h"
#include "platform/audio/qt_media_backend.h"

namespace korvel::audio {

namespace async = toolkit::async;

// The player holds only a pointer to the output, so the two are kept together and share one
// lifetime.
struct QtAudioPlayer::Media {
  QMediaPlayer player;
  QAudioOutput output;
  Media() { player.setAudioOutput(&output); }
};

namespace {

// NoMedia and InvalidMedia both become idle, so the state stream does not tell a bad file from an
// empty player; the load's future carries that difference.
PlayerState stateOf(QMediaPlayer::MediaStatus status) {
  switch (status) {
    case QMediaPlayer::LoadingMedia:
      return PlayerState::loading;
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
      return PlayerState::buffering;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
      return PlayerState::ready;
    case QMediaPlayer::EndOfMedia:
      return PlayerState::completed;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia:
      break;
  }
  return PlayerState::idle;
}

async::Future<void> failed(async::Executor& executor, std::string reason) {
  async::Completer<void> done(executor);
  done.completeError(std::make_exception_ptr(AudioException(std::move(reason))));
  return done.future();
}

async::Future<void> done(async::Executor& executor) {
  async::Completer<void> answer(executor);
  answer.complete();
  return answer.future();
}

}  // namespace

QtAudioPlayer::QtAudioPlayer(async::Executor& executor)
    : _executor(executor),
      _playingChanges(async::StreamController<bool>::broadcast(executor)),
      _states(async::StreamController<PlayerState>::broadcast(executor)) {
  // Must come before Media is built, because constructing a QMediaPlayer already settles which
  // back end Qt uses.
  useDesktopMediaBackend();
  _media = std::make_unique<Media>();
  QMediaPlayer& player = _media->player;
  QObject::connect(&player, &QMediaPlayer::playbackStateChanged, &player, [this](QMediaPlayer::PlaybackState s) {
    setPlaying(s == QMediaPlayer::PlayingState);
  });
  QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &player, [this](QMediaPlayer::MediaStatus status) {
    setState(stateOf(status));
    // Either status settles the load. A BufferedMedia that follows LoadedMedia finds no pending
    // load and changes nothing.
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) finishLoad(nullptr);
    if (status == QMediaPlayer::InvalidMedia) {
      finishLoad(std::make_exception_ptr(AudioException("the audio file cannot be played")));
    }
  });
  QObject::connect(&player, &QMediaPlayer::errorOccurred, &player, [this](QMediaPlayer::Error, const QString& text) {
    finishLoad(std::make_exception_ptr(AudioException(text.isEmpty() ? std::string("player error") : text.toStdString())));
  });
}

QtAudioPlayer::~QtAudioPlayer() {
  // The timer's callback captures this object, so it must not stay queued; 0 means no timer is
  // pending.
  if (_loadBound != 0) _executor.cancel(_loadBound);
  // The player's signals must not reach this object while it goes.
  QObject::disconnect(&_media->player, nullptr, nullptr, nullptr);
  _playingChanges.close();
  _states.close();
}

void QtAudioPlayer::setPlaying(bool playing) {
  if (playing == _playing) return;
  _playing = playing;
  _playingChanges.add(playing);
}

void QtAudioPlayer::setState(PlayerState state) {
  // _state starts as idle, so a fresh player sends no idle and its first reported state is
  // loading.
  if (state == _state) return;
  _state = state;
  _states.add(state);
}

void QtAudioPlayer::finishLoad(std::exception_ptr error) {
  if (!_loading) return;
  if (_loadBound != 0) {
    _executor.cancel(_loadBound);
    _loadBound = 0;
  }
  // The pending load is cleared before it completes, so whatever the completion runs may start
  // another load.
  async::Completer<void> loading = *_loading;
  _loading.reset();
  if (error) {
    loading.tryCompleteError(error);
  } else {
    loading.tryComplete();
  }
}

async::Future<void> QtAudioPlayer::setFilePath(std::string path) {
  // Fails the older load first, while _loading and _loadBound still belong to it.
  finishLoad(std::make_exception_ptr(AudioException("another file was loaded")));
  async::Completer<void> loading(_executor);
  _loading = loading;
  _loadBound = _executor.postAfter(kLoadBound, [this] {
    _loadBound = 0;
    finishLoad(std::make_exception_ptr(AudioException("the audio file did not load")));
  });
  // Clearing the source first makes loading the same path again a real change; Qt ignores an equal
  // source, and the new future would only time out. The completer and timer are already in place
  // because signals may arrive during these calls.
  _media->player.setSource(QUrl());
  _media->player.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  // Taken from the local completer, since a signal during setSource() may already have reset
  // _loading.
  return loading.future();
}

async::Future<void> QtAudioPlayer::play() {
  // The file is checked before the device, so a missing file is the reported reason even on a
  // machine without output.
  if (_media->player.source().isEmpty()) return failed(_executor, "no audio file is loaded");
  if (!hasAudioOutput()) return failed(_executor, "no audio output device");
  // Looked up at each play, because the default device may have changed since the output was made.
  _media->output.setDevice(QMediaDevices::defaultAudioOutput());
  _media->player.play();
  return done(_executor);
}

async::Future<void> QtAudioPlayer::pause() {
  _media->player.pause();
  return done(_executor);
}

async::Future<void> QtAudioPlayer::stop() {
  finishLoad(std::make_exception_ptr(AudioException("the player was stopped")));
  _media->player.stop();
  // With the source empty, play() fails until setFilePath() is called again.
  _media->player.setSource(QUrl());
  return done(_executor);
}

}  // namespace korvel::audio
