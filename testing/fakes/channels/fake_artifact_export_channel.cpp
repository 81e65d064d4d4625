#include "testing/fakes/channels/fake_artifact_export_channel.h"

#include <variant>

#include "windows/host/export/artifact_request.h"

namespace korvel::testing::fakes {

namespace channels = toolkit::channels;

FakeArtifactExportChannel::FakeArtifactExportChannel(channels::BinaryMessenger& runnerEnd)
    : ScriptedChannel(kChannel, runnerEnd) {}

ScriptedChannel::Body FakeArtifactExportChannel::arrive(const RecordedCall& call,
                                                        const channels::MethodResult& result) {
  if (call.method != "saveArtifact") {
    result.notImplemented();
    return {};
  }
  auto request = runner::ReadArtifactRequest(call.arguments);
  if (const auto* refused = std::get_if<runner::ChannelError>(&request)) {
    runner::AnswerChannelError(result, *refused);
    return {};
  }
  auto accepted = std::get<runner::ArtifactRequest>(std::move(request));
  return [this, accepted](channels::MethodResult r) {
    switch (dialog) {
      case Dialog::saved:
        _saved.push_back({accepted.fileName, accepted.mediaType, accepted.bytes, now()});
        r.success("completed");
        return;
      case Dialog::cancelled:
        r.success("cancelled");
        return;
      case Dialog::failed:
        runner::AnswerChannelError(r, runner::channel_error::kSaveDialogFailed);
        return;
      case Dialog::writeFailed:
        runner::AnswerChannelError(r, runner::channel_error::kExportNotWritten);
        return;
    }
  };
}

}  // namespace korvel::testing::fakes
