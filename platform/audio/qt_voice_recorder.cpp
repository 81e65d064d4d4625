/*
 * Records the default input into a file through a Qt capture session and answers each start and
 * stop with a future. start() replaces the previous Session, connects its signals and asks the
 * recorder to run; a state change, an error or a timer then settles the start. stop() only asks,
 * and the stopped state settles it with the file's path. The pending answers live in the Session,
 * where the signal handlers find them.
 */
#include "platform/audio/qt_voice_recorder.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

#include <filesystem>
#include <utility>

#include "platform/audio/audio_exception.h"
#include "platform/audio/qt_media_backend.h"

namespace korvel::audio {

namespace async = toolkit::async;

// The Qt objects of one recording, and the answers it owes.
struct QtVoiceRecorder::Session {
  QAudioInput input;
  QMediaCaptureSession capture;
  QMediaRecorder recorder;
  // The path asked for, used as the answer when Qt reports no location of its own.
  std::string path;
  std::optional<async::Completer<void>> starting;
  std::optional<async::Completer<std::optional<std::string>>> stopping;
  async::Executor::TimerId startBound = 0;

  explicit Session(const QAudioDevice& device) : input(device) {
    capture.setAudioInput(&input);
    capture.setRecorder(&recorder);
  }
};

QtVoiceRecorder::QtVoiceRecorder(async::Executor& executor) : _executor(executor) { useDesktopMediaBackend(); }

QtVoiceRecorder::~QtVoiceRecorder() {
  // The timer's callback holds a bare pointer to the session, so it is cancelled before the
  // session goes.
  if (_session && _session->startBound != 0) _executor.cancel(_session->startBound);
}

async::Future<bool> QtVoiceRecorder::hasPermission() {
  async::Completer<bool> done(_executor);
  // Permission here means that a default input device exists; the user is not asked.
  done.complete(hasAudioInput());
  return done.future();
}

async::Future<bool> QtVoiceRecorder::hasAacEncoder() {
  // Asks about AAC inside an MPEG-4 audio container, the same pair start() sets for aacLc.
  QMediaFormat m4a(QMediaFormat::Mpeg4Audio);
  const bool aac = m4a.supportedAudioCodecs(QMediaFormat::Encode).contains(QMediaFormat::AudioCodec::AAC);
  async::Completer<bool> done(_executor);
  done.complete(aac);
  return done.future();
}

bool QtVoiceRecorder::isRecording() const {
  return _session && _session->recorder.recorderState() == QMediaRecorder::RecordingState;
}

async::Future<void> QtVoiceRecorder::start(RecordingSettings settings) {
  async::Completer<void> done(_executor);
  if (isRecording()) {
    done.completeError(std::make_exception_ptr(AudioException("a recording is already running")));
    return done.future();
  }
  // Both refusals return before _session is touched, so a failed start leaves the earlier session
  // as it was.
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) {
    done.completeError(std::make_exception_ptr(AudioException("no audio input device")));
    return done.future();
  }
  // The assignment below destroys the old session, so the timer that points at it goes first.
  if (_session && _session->startBound != 0) _executor.cancel(_session->startBound);
  _session = std::make_unique<Session>(device);
  Session& s = *_session;
  s.path = settings.path;
  QMediaFormat format(settings.encoder == AudioEncoder::aacLc ? QMediaFormat::Mpeg4Audio : QMediaFormat::Wave);
  format.setAudioCodec(settings.encoder == AudioEncoder::aacLc ? QMediaFormat::AudioCodec::AAC
                                                               : QMediaFormat::AudioCodec::Wave);
  s.recorder.setMediaFormat(format);
  s.recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
  s.recorder.setAudioBitRate(settings.bitRate);
  s.recorder.setAudioSampleRate(settings.sampleRate);
  s.recorder.setAudioChannelCount(settings.channels);
  s.recorder.setOutputLocation(QUrl::fromLocalFile(QString::fromStdString(settings.path)));
  // A copy of the completer that shares its future with done, so the handlers below settle what
  // the caller receives.
  s.starting = done;

  // The handlers use a bare pointer. Their connections end with the recorder, which the session
  // owns.
  Session* session = &s;
  QObject::connect(&s.recorder, &QMediaRecorder::recorderStateChanged, &s.recorder,
                   [session](QMediaRecorder::RecorderState state) {
                     if (state == QMediaRecorder::RecordingState && session->starting) {
                       session->starting->tryComplete();
                       session->starting.reset();
                     }
                     if (state == QMediaRecorder::StoppedState) {
                       // Stopping with the start still pending means recording never ran, so the
                       // start fails.
                       if (session->starting) {
                         session->starting->tryCompleteError(
                             std::make_exception_ptr(AudioException("the recorder stopped before it ran")));
                         session->starting.reset();
                       }
                       if (session->stopping) {
                         const std::string recorded = session->recorder.actualLocation().toLocalFile().toStdString();
                         std::error_code ec;
                         // Qt may write under another name than requested, so its own report wins:
                         // asked for /tmp/a and told /tmp/a.m4a, the answer is /tmp/a.m4a; told
                         // nothing, it is /tmp/a.
                         const std::string file = recorded.empty() ? session->path : recorded;
                         std::optional<std::string> answer;
                         // Only an existing regular file is given as the answer. With the error
                         // code, a failed lookup yields none instead of throwing.
                         if (std::filesystem::is_regular_file(file, ec)) answer = file;
                         session->stopping->tryComplete(answer);
                         session->stopping.reset();
                       }
                     }
                   });
  QObject::connect(&s.recorder, &QMediaRecorder::errorOccurred, &s.recorder,
                   [session](QMediaRecorder::Error, const QString& text) {
                     const std::string reason = text.isEmpty() ? std::string("recorder error") : text.toStdString();
                     // An error fails only a pending start; a pending stop is left to the stopped
                     // state.
                     if (session->starting) {
                       session->starting->tryCompleteError(std::make_exception_ptr(AudioException(reason)));
                       session->starting.reset();
                     }
                   });
  s.startBound = _executor.postAfter(kStartBound, [session] {
    // The timer has fired, so its id is cleared and is not cancelled later.
    session->startBound = 0;
    if (session->starting) {
      session->starting->tryCompleteError(std::make_exception_ptr(AudioException("the recorder did not start")));
      session->starting.reset();
    }
  });
  // Drops the timer however the start ended. The pointer is compared with the current session
  // before it is read, because a newer start() may have replaced that session.
  done.future().onComplete([this, session](const async::Future<void>&) {
    if (_session.get() == session && session->startBound != 0) {
      _executor.cancel(session->startBound);
      session->startBound = 0;
    }
  });
  // Comes last because the recorder may signal during this call, when the handlers and the pending
  // start must be in place.
  s.recorder.record();
  return done.future();
}

async::Future<std::optional<std::string>> QtVoiceRecorder::stop() {
  async::Completer<std::optional<std::string>> done(_executor);
  // With no session, or a recorder already stopped, no stopped signal would follow, so the answer
  // is given here.
  if (!_session || _session->recorder.recorderState() == QMediaRecorder::StoppedState) {
    done.complete(std::nullopt);
    return done.future();
  }
  // A second stop() shares the first one's future, and both callers get the same file.
  if (_session->stopping) return _session->stopping->future();
  // Stored before the recorder is asked, since the stopped state may be signalled during the call.
  _session->stopping = done;
  _session->recorder.stop();
  return done.future();
}

}  // namespace korvel::audio
