// The configuration files a page offers, saved by the app's exporter through the runner's
// real "app.korvelvpn/artifact_export" handler: the save dialog of a simulated host answers
// with paths in a real folder and the Linux file port writes them. Each file lands exactly
// where its dialog answered, readable by its owner alone; a cancelled dialog writes nothing
// and ends the export.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/models/service_protocol.h"
#include "app/services/artifact_export/exportable_artifacts.h"
#include "app/services/artifact_export/protocol_artifact_exporter.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/json/json.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/win/dialogs/save_dialog_port.h"
#include "platform/win/dialogs/sim_save_dialog.h"
#include "platform/win/files/file_port.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/sim/sim_host.h"
#include "windows/host/export/artifact_export_channel.h"

namespace korvel::testing {
namespace {

namespace fs = std::filesystem;
namespace pw = platform::win;
namespace sim = platform::win::sim;
using app::ArtifactExportResult;
using app::ArtifactExportStatus;

// Two linked messenger ends join the app's exporter to a method channel, whose handler passes each
// call on to the runner's channel object. That object works with a simulated save dialog but with
// Linux ports for files and identity, so the results can be read back from disk. A test scripts
// the dialog answers first, because the export takes them in order, then awaits the result and
// inspects the folder. Each test gets a new temporary folder, so a listing shows just what that
// test wrote.
const std::string kProfile = "[Interface]\nPrivateKey = R0QMkZ9DrjWXJ02WtVAnlbA6k8McHs/0L4PWtYl1bCS=\n";
// Differs from the first profile in its key line, so two files saved under each other's names
// would fail the content checks.
const std::string kPhoneProfile = "[Interface]\nPrivateKey = LDUItCL8QilieAKYB4mQFZM/CemYXCPV7DztoD+SnDB=\n";

class ArtifactExportThroughTheRunnerTest : public app::testing::AppLoopTest {
 protected:
  // Members are initialised before this body runs, so the handler can reach the channel object
  // through the captured pointer.
  ArtifactExportThroughTheRunnerTest() {
    // The template must end in six X characters, or mkdtemp refuses it.
    std::string base = (fs::temp_directory_path() / "korvel-export-e2e-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string's own buffer, so the folder path may be
    // taken from it only after this call.
    EXPECT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    runnerSide.setMethodCallHandler([this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
      channel.HandleMethodCall(std::move(call), std::move(result));
    });
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~ArtifactExportThroughTheRunnerTest() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // A WireGuard card's files, as the configuration files page offers them.
  std::vector<app::ProtocolArtifact> wireGuardFiles() const {
    // The entry carries each profile as base64, while the tests expect the plain text on disk, so
    // the decoding on the way is covered too. The first test relies on peer1_conf being offered
    // before peer2_conf.
    const app::ServiceProtocol entry = app::ServiceProtocol::fromJson(
        json::Json{{"id", "wireguard"},
                   {"artefacts", {{"peer1_conf", crypto::base64Encode(crypto::toBytes(kProfile))},
                                  {"peer2_conf", crypto::base64Encode(crypto::toBytes(kPhoneProfile))}}}});
    return app::exportableArtifactsForProtocol(entry, app::VPNProtocolType::wireguard);
  }

  ArtifactExportResult exported(std::vector<app::ProtocolArtifact> artifacts) {
    return await(exporter.exportArtifacts(std::move(artifacts)));
  }

  // Directory iteration has no fixed order, so the names are sorted to compare with a literal
  // list.
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Reads in binary, so the comparison is byte for byte. A file that cannot be opened gives an
  // empty string, which matches neither profile.
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The mask drops the file type and keeps the permission bits: a regular file with st_mode
  // 0100600 gives 0600. A failed stat gives 0, so a missing file cannot pass the 0600 check.
  static unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
  }

  fs::path folder;
  sim::SimHost host{clock};
  // Members are initialised in declaration order: the ports need the host, the channel object
  // needs the three ports, and the two messenger users need the linked pair. Keep that order when
  // adding a member.
  std::unique_ptr<pw::SaveDialogPort> dialogPort = pw::makeSimSaveDialogPort(host);
  std::unique_ptr<pw::FilePort> files = pw::makeLinuxFilePort();
  std::unique_ptr<pw::IdentityPort> identity = pw::makeLinuxIdentityPort();
  runner::ArtifactExportChannel channel{*dialogPort, *files, *identity};
  std::pair<std::unique_ptr<toolkit::channels::BinaryMessenger>, std::unique_ptr<toolkit::channels::BinaryMessenger>>
      ends = toolkit::channels::BinaryMessenger::linkedPair(executor);
  // The runner listens on the first end and the exporter below calls from the second. Swapping
  // just one of them would put both on the same end.
  toolkit::channels::MethodChannel runnerSide{runner::kArtifactExportChannel, *ends.first};
  app::ProtocolArtifactExporter exporter{*ends.second};
};

TEST_F(ArtifactExportThroughTheRunnerTest, EachFileLandsWhereItsDialogAnsweredForItsOwnerAlone) {
  sim::SimSaveDialogs& dialogs = host.facet<sim::SimSaveDialogs>();
  dialogs.script(pw::SaveDialogAnswer::chosen((folder / "laptop.conf").string()));
  dialogs.script(pw::SaveDialogAnswer::chosen((folder / "phone.conf").string()));

  const std::vector<app::ProtocolArtifact> artifacts = wireGuardFiles();
  // An assertion that stops the test here keeps a wrong file count from being mistaken for an
  // export fault.
  ASSERT_EQ(artifacts.size(), 2u);
  EXPECT_EQ(exported(artifacts), (ArtifactExportResult{ArtifactExportStatus::completed, 2}));

  // The dialogs were offered the files' own safe names; the user chose others.
  ASSERT_EQ(dialogs.shown().size(), 2u);
  // The suggested name wraps the artefact's key: peer1_conf becomes korvel-peer1_conf.conf.
  EXPECT_EQ(dialogs.shown()[0].suggestedName, "korvel-peer1_conf.conf");
  EXPECT_EQ(dialogs.shown()[1].suggestedName, "korvel-peer2_conf.conf");
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{"laptop.conf", "phone.conf"})) << "nothing else, no temporary";
  EXPECT_EQ(contents(folder / "laptop.conf"), kProfile);
  EXPECT_EQ(contents(folder / "phone.conf"), kPhoneProfile);
  EXPECT_EQ(modeOf(folder / "laptop.conf"), 0600u) << "a private key is its owner's alone";
  EXPECT_EQ(modeOf(folder / "phone.conf"), 0600u);
}

TEST_F(ArtifactExportThroughTheRunnerTest, ACancelledDialogWritesNothingAndEndsTheExport) {
  sim::SimSaveDialogs& dialogs = host.facet<sim::SimSaveDialogs>();
  dialogs.script(pw::SaveDialogAnswer::cancelled());
  // The count is of files saved before the cancellation, here none.
  EXPECT_EQ(exported(wireGuardFiles()), (ArtifactExportResult{ArtifactExportStatus::cancelled, 0}));
  EXPECT_EQ(dialogs.shown().size(), 1u) << "the second file is not offered";
  EXPECT_TRUE(folderEntries().empty());

  // The first export left the folder empty, so the same fixture can serve a second one. Now the
  // first file is saved and the second dialog is cancelled, which gives status cancelled with a
  // count of 1.
  dialogs.script(pw::SaveDialogAnswer::chosen((folder / "laptop.conf").string()));
  dialogs.script(pw::SaveDialogAnswer::cancelled());
  EXPECT_EQ(exported(wireGuardFiles()), (ArtifactExportResult{ArtifactExportStatus::cancelled, 1}));
  // Cancelling later does not take back a file that was already saved.
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"laptop.conf"});
}

}  // namespace
}  // namespace korvel::testing
