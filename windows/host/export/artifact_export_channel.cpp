#include "windows/host/export/artifact_export_channel.h"

#include <span>

#include "windows/host/export/artifact_request.h"

namespace korvel::runner {

namespace channels = toolkit::channels;
namespace win = platform::win;

ArtifactExportChannel::ArtifactExportChannel(win::SaveDialogPort& dialogs, win::FilePort& files,
                                             const win::IdentityPort& identity)
    : _dialogs(dialogs), _files(files), _processId(identity.processId()), _alive(std::make_shared<bool>(true)) {}

ArtifactExportChannel::~ArtifactExportChannel() { *_alive = false; }

void ArtifactExportChannel::HandleMethodCall(channels::MethodCall call, channels::MethodResult result) {
  if (call.method != "saveArtifact") {
    result.notImplemented();
    return;
  }
  auto read = ReadArtifactRequest(call.arguments);
  if (auto* refused = std::get_if<ChannelError>(&read)) {
    AnswerChannelError(result, *refused);
    return;
  }
  auto request = std::make_shared<ArtifactRequest>(std::move(std::get<ArtifactRequest>(read)));
  win::SaveDialogRequest dialog;
  dialog.suggestedName = request->fileName;
  _dialogs.show(dialog, [this, alive = _alive, request, result](win::SaveDialogAnswer answer) {
    if (!*alive) {
      AnswerChannelError(result, channel_error::kWindowClosing);
      return;
    }
    OnDialogAnswer(*request, answer, result);
  });
}

void ArtifactExportChannel::OnDialogAnswer(const ArtifactRequest& request, const win::SaveDialogAnswer& answer,
                                           const channels::MethodResult& result) {
  if (answer.kind == win::SaveDialogAnswer::Kind::cancelled) {
    result.success("cancelled");
    return;
  }
  if (answer.kind == win::SaveDialogAnswer::Kind::error || answer.path.empty()) {
    AnswerChannelError(result, channel_error::kSaveDialogFailed);
    return;
  }
  WriteChosenFile(answer.path, request, result);
}

void ArtifactExportChannel::WriteChosenFile(const std::string& target, const ArtifactRequest& request,
                                            const channels::MethodResult& result) {
  // A new file beside the target; the attempt number steps over leftovers of earlier runs.
  const std::string prefix = target + ".korvel-tmp-" + std::to_string(_processId) + "-";
  std::string temporary;
  std::unique_ptr<win::WritableFile> file;
  for (int attempt = 0; attempt < kExportTempAttempts && !file; ++attempt) {
    temporary = prefix + std::to_string(attempt);
    auto created = _files.createNew(temporary);
    if (created.error == win::FileError::exists) {
      continue;
    }
    if (created.error != win::FileError::none) {
      break;
    }
    file = std::move(created.file);
  }
  if (!file) {
    AnswerChannelError(result, channel_error::kExportTemporaryNotCreated);
    return;
  }

  std::span<const std::uint8_t> remaining(request.bytes);
  bool written = true;
  while (!remaining.empty()) {
    auto step = file->write(remaining);
    if (step.error != win::FileError::none || step.written == 0 || step.written > remaining.size()) {
      written = false;
      break;
    }
    remaining = remaining.subspan(step.written);
  }
  written = written && file->flush() == win::FileError::none;
  // A failing close may be the report of a write that never reached the disk.
  written = file->close() == win::FileError::none && written;
  file.reset();
  if (!written) {
    _files.remove(temporary);
    AnswerChannelError(result, channel_error::kExportNotWritten);
    return;
  }
  if (_files.moveReplace(temporary, target) != win::FileError::none) {
    _files.remove(temporary);
    AnswerChannelError(result, channel_error::kExportNotFinalized);
    return;
  }
  result.success("completed");
}

}  // namespace korvel::runner
