#pragma once

// FakeArtifactExportChannel: the runner's "app.korvelvpn/artifact_export" in tests.
// "saveArtifact" checks the request exactly as the runner does (the runner's own check),
// then plays the save dialog's outcome: by default the user picks a file and the export is
// saved (answer "completed", the file kept in savedFiles()); `dialog` picks another ending.
//
//   FakeArtifactExportChannel exports(*runnerEnd);
//   exports.dialog = FakeArtifactExportChannel::Dialog::cancelled;   // "cancelled"
//   ... the app exports two files ...
//   EXPECT_EQ(exports.savedFiles().at(0).fileName, "korvel-peer1_conf.conf");

#include <string>
#include <vector>

#include "testing/fakes/channels/scripted_channel.h"

namespace korvel::testing::fakes {

class FakeArtifactExportChannel final : public ScriptedChannel {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/artifact_export";

  enum class Dialog {
    saved,        // "completed"
    cancelled,    // "cancelled"
    failed,       // "EXPORT_UNAVAILABLE" "Windows save dialog failed"
    writeFailed,  // "EXPORT_FAILED" "Could not write the selected document"
  };

  struct SavedFile {
    std::string fileName;
    std::string mediaType;
    toolkit::channels::Bytes bytes;
    time::MonoTime at{};
  };

  explicit FakeArtifactExportChannel(toolkit::channels::BinaryMessenger& runnerEnd);

  Dialog dialog = Dialog::saved;
  const std::vector<SavedFile>& savedFiles() const { return _saved; }

 protected:
  Body arrive(const RecordedCall& call, const toolkit::channels::MethodResult& result) override;

 private:
  std::vector<SavedFile> _saved;
};

}  // namespace korvel::testing::fakes
