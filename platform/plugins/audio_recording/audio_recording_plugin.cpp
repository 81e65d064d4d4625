/*
 * Registers the simulated recorder as the engine's AudioRecorder, answering on the registrar's
 * executor.
 */
#include "platform/plugins/audio_recording/audio_recording_plugin.h"

namespace korvel::plugins {

void registerAudioRecordingPlugin(toolkit::engine::PluginRegistrar& registrar) {
  registrar.addPlugin<AudioRecorder>(std::make_shared<SimAudioRecorder>(registrar.executor()));
}

}  // namespace korvel::plugins
