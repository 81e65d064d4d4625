#pragma once

// The handler of "app.korvelvpn/artifact_export": "saveArtifact" checks the request, asks
// where to save with the save dialog, and writes the file so that the chosen file is either
// replaced completely or left as it was (a new temporary file beside it, written, flushed,
// then moved over it). The reply comes when the dialog has answered and the file is written.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_result.h"
#include "platform/win/dialogs/save_dialog_port.h"
#include "platform/win/files/file_port.h"
#include "platform/win/identity/identity_port.h"

namespace korvel::runner {

inline constexpr const char* kArtifactExportChannel = "app.korvelvpn/artifact_export";
// Temporary names "<target>.korvel-tmp-<pid>-<attempt>", attempts 0 to 15.
inline constexpr int kExportTempAttempts = 16;

struct ArtifactRequest;

class ArtifactExportChannel {
 public:
  // The ports must outlive the channel. A dialog that answers after the channel is gone
  // gets "SHUTTING_DOWN" as the call's reply and touches nothing else.
  ArtifactExportChannel(platform::win::SaveDialogPort& dialogs, platform::win::FilePort& files,
                        const platform::win::IdentityPort& identity);
  ~ArtifactExportChannel();
  ArtifactExportChannel(const ArtifactExportChannel&) = delete;
  ArtifactExportChannel& operator=(const ArtifactExportChannel&) = delete;

  void HandleMethodCall(toolkit::channels::MethodCall call, toolkit::channels::MethodResult result);

 private:
  void OnDialogAnswer(const ArtifactRequest& request, const platform::win::SaveDialogAnswer& answer,
                      const toolkit::channels::MethodResult& result);
  void WriteChosenFile(const std::string& target, const ArtifactRequest& request,
                       const toolkit::channels::MethodResult& result);

  platform::win::SaveDialogPort& _dialogs;
  platform::win::FilePort& _files;
  std::uint32_t _processId;
  std::shared_ptr<bool> _alive;
};

}  // namespace korvel::runner
