#pragma once

// Registers the audio recording plugin: AudioRecorder from the engine's plugin registry.

#include "platform/plugins/audio_recording/sim_audio_recorder.h"
#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::plugins {

inline constexpr const char* kAudioRecordingPluginName = "audio_recording";

void registerAudioRecordingPlugin(toolkit::engine::PluginRegistrar& registrar);

}  // namespace korvel::plugins
