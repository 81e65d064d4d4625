/*
 * Chooses Qt's multimedia back end through the environment and tells whether default audio devices
 * exist, making the choice before each query.
 */
#include "platform/audio/qt_media_backend.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtGlobal>

namespace korvel::audio {

void useDesktopMediaBackend() {
  // The static initialiser runs once per process, even when threads race to it.
  static const bool chosen = [] {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return true;
  }();
  (void)chosen;
}

bool hasAudioInput() {
  useDesktopMediaBackend();
  return !QMediaDevices::defaultAudioInput().isNull();
}

bool hasAudioOutput() {
  useDesktopMediaBackend();
  return !QMediaDevices::defaultAudioOutput().isNull();
}

}  // namespace korvel::audio
