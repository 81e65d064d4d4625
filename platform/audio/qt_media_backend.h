#pragma once

// The desktop's media back end, chosen before Qt Multimedia is first used, and what the
// desktop has of audio devices.
//
//   useDesktopMediaBackend();               // before the first player or recorder
//   if (!hasAudioOutput()) ... reading aloud cannot be heard ...
//
// Unless the environment names one (QT_MEDIA_BACKEND), the FFmpeg back end is used: the
// GStreamer one needs plugins a desktop may lack and does not survive their absence.

namespace korvel::audio {

void useDesktopMediaBackend();
bool hasAudioInput();
bool hasAudioOutput();

}  // namespace korvel::audio
