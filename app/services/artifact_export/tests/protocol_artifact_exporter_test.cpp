/*
 * Drives the exporter against a fake runner and checks both the returned status with its count and
 * what reached the runner. The fixture wires an exporter to the fake's messenger, and the tests
 * script the fake's replies or read back its saved files and call counts. Call counts matter as
 * much as results here, since they show that no dialog was opened before a refusal or after the
 * end of an export. The process-wide exporter is tested separately and set back to no channel
 * afterwards.
 */
#include "app/services/artifact_export/protocol_artifact_exporter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using json::Json;
using korvel::testing::fakes::FakeArtifactExportChannel;
using korvel::testing::fakes::Reply;

// Content and digest come from the same bytes, so the artefact verifies. The default kind suits
// tests that only care about names, as the exporter never looks at the kind.
ProtocolArtifact artifact(const std::string& fileName, const std::string& content = "[Interface]\n",
                          const char* kind = "peer1_conf") {
  const crypto::Bytes bytes = crypto::toBytes(content);
  return ProtocolArtifact::fromJson(Json{{"kind", kind},
                                         {"schema_version", "1"},
                                         {"encoding", "base64"},
                                         {"content_base64", crypto::base64Encode(bytes)},
                                         {"media_type", "text/plain"},
                                         {"file_name", fileName},
                                         {"sha256", crypto::sha256Hex(bytes)}},
                                    "1");
}

// Starts from a valid artefact and swaps in the digest of other bytes, so only verification can
// fail.
ProtocolArtifact tampered(const std::string& fileName) {
  Json object = artifact(fileName).toJson();
  object["sha256"] = crypto::sha256Hex(crypto::asBytes("other bytes"));
  return ProtocolArtifact::fromJson(object, "1");
}

// Gives each test a fresh fake runner and an exporter of its own, apart from the process-wide one.
class ProtocolArtifactExporterTest : public testing::AppLoopTest {
 protected:
  ArtifactExportResult exported(std::vector<ProtocolArtifact> artifacts) {
    return await(exporter.exportArtifacts(std::move(artifacts)));
  }

  // Must be declared before `exporter`: members are initialized in order, and the exporter's
  // initializer takes this runner's messenger.
  korvel::testing::fakes::FakeRunner runner{executor};
  ProtocolArtifactExporter exporter{runner.appMessenger()};
};

TEST_F(ProtocolArtifactExporterTest, SavesEveryArtefactInOrderOneDialogAtATime) {
  // The three differ in name, content or kind so that a mix-up in order or fields shows. "my
  // peer.conf" also checks that a space survives sanitizing.
  const ArtifactExportResult result =
      exported({artifact("peer1.conf"), artifact("my peer.conf", "[Peer]\n"), artifact("link.txt", "ss://x", "client_url_txt")});
  EXPECT_EQ(result, (ArtifactExportResult{ArtifactExportStatus::completed, 3}));
  const auto& saved = runner.exports.savedFiles();
  // Stops the test on a wrong size, as the indexing below would run past the end.
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0].fileName, "peer1.conf");
  EXPECT_EQ(saved[1].fileName, "my peer.conf");
  EXPECT_EQ(saved[1].bytes, crypto::toBytes("[Peer]\n"));
  EXPECT_EQ(saved[2].mediaType, "text/plain");
}

TEST_F(ProtocolArtifactExporterTest, RefusesTheWholeExportBeforeTheFirstDialog) {
  struct Case {
    const char* name;
    std::vector<ProtocolArtifact> artifacts;
  };
  // In the last two rows the first artefact is good and only the second is at fault. An exporter
  // that checked each file just before saving it would already have offered the first.
  const std::vector<Case> cases = {
      {"nothing to export", {}},
      {"names that differ only in case", {artifact("peer1.conf"), artifact("PEER1.conf")}},
      {"a checksum that does not match", {artifact("peer1.conf"), tampered("peer2.conf")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exported(c.artifacts), (ArtifactExportResult{ArtifactExportStatus::invalid, 0})) << c.name;
  }
  // Counted once over all the rows, so a single call from any of them fails the test.
  EXPECT_EQ(runner.exports.callCount("saveArtifact"), 0u) << "no dialog was shown";
}

TEST_F(ProtocolArtifactExporterTest, EndsWithTheCountSoFar) {
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    ArtifactExportResult result;
  };
  // Each row's replies end with the one that stops the export, and the count is the number of
  // successes before it. For the third row, two saves go through and the third fails, giving
  // `unavailable` with 2.
  const std::vector<Case> cases = {
      {"the user cancels the second dialog", {Reply::behave(), Reply::value("cancelled")},
       {ArtifactExportStatus::cancelled, 1}},
      {"the runner cannot write the first", {Reply::error("EXPORT_FAILED", "Could not write the selected document")},
       {ArtifactExportStatus::unavailable, 0}},
      {"the dialog fails on the third", {Reply::behave(), Reply::behave(), Reply::error("EXPORT_UNAVAILABLE", "dialog")},
       {ArtifactExportStatus::unavailable, 2}},
      {"an answer the exporter does not know", {Reply::value("saved")}, {ArtifactExportStatus::unavailable, 0}},
      {"a runner without the method", {Reply::notImplemented()}, {ArtifactExportStatus::unavailable, 0}},
  };
  for (const Case& c : cases) {
    // All rows share one fake, so replies and calls left from the previous row would distort this
    // one's count.
    runner.exports.clearScripts();
    runner.exports.clearCalls();
    runner.exports.script("saveArtifact", c.replies);
    // Three files are offered in every row. Where fewer replies are scripted, the call count below
    // shows that the rest were never sent.
    const ArtifactExportResult result = exported({artifact("a.conf"), artifact("b.conf"), artifact("c.conf")});
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(runner.exports.callCount("saveArtifact"), c.replies.size()) << c.name << ": nothing offered after the end";
  }
}

TEST_F(ProtocolArtifactExporterTest, ARunnerWithoutTheChannelIsUnavailable) {
  // Nothing is registered on the runner's end of this pair, so the exporter does have a channel
  // but its call finds no handler.
  auto [runnerEnd, appEnd] = toolkit::channels::BinaryMessenger::linkedPair(executor);
  const ProtocolArtifactExporter bare(*appEnd);
  EXPECT_EQ(await(bare.exportArtifacts({artifact("a.conf")})), (ArtifactExportResult{ArtifactExportStatus::unavailable, 0}));

  // The process's exporter before the entry installed it, and after.
  ProtocolArtifactExporter::install(nullptr);
  // Here the exporter has no channel at all, and `saveOne` answers before any call is made. The
  // artefact itself is valid; a bad one would give `invalid` instead.
  EXPECT_EQ(await(ProtocolArtifactExporter::instance().exportArtifacts({artifact("a.conf")})),
            (ArtifactExportResult{ArtifactExportStatus::unavailable, 0}));
  ProtocolArtifactExporter::install(&runner.appMessenger());
  EXPECT_EQ(await(ProtocolArtifactExporter::instance().exportArtifacts({artifact("a.conf")})),
            (ArtifactExportResult{ArtifactExportStatus::completed, 1}));
  // The process's exporter outlives this test, while the fixture's runner doesn't, so the channel
  // to it is removed before the fixture goes.
  ProtocolArtifactExporter::install(nullptr);
}

// Spells the keys out because they are looked up as plain strings: a renamed key would still
// compile but no longer match its translation.
TEST(ArtifactExportMessage, EveryStatusHasItsKey) {
  EXPECT_EQ(artifactExportMessageKey(ArtifactExportStatus::completed), "artifact_export_completed");
  EXPECT_EQ(artifactExportMessageKey(ArtifactExportStatus::cancelled), "artifact_export_cancelled");
  EXPECT_EQ(artifactExportMessageKey(ArtifactExportStatus::unavailable), "artifact_export_unavailable");
  EXPECT_EQ(artifactExportMessageKey(ArtifactExportStatus::invalid), "artifact_export_invalid");
}

}  // namespace
}  // namespace korvel::app
