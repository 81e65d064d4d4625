#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/win/dialogs/save_dialog_port.h"
#include "platform/win/dialogs/sim_save_dialog.h"
#include "platform/win/files/file_port.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/identity/sim_identity.h"
#include "testing/support/effective_user.h"
#include "windows/host/export/artifact_export_channel.h"
#include "windows/host/export/artifact_request.h"
#include "windows/host/login/tests/channel_harness.h"

namespace korvel::runner {
namespace {

namespace win = platform::win;
namespace sim = platform::win::sim;
using toolkit::channels::Bytes;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodOutcome;

constexpr const char* kFolder = "C:\\Users\\alice\\Documents";
constexpr const char* kTarget = "C:\\Users\\alice\\Documents\\report.txt";

EncodableMap request(EncodableValue name, EncodableValue type, EncodableValue bytes) {
  return EncodableMap{{"fileName", std::move(name)}, {"mediaType", std::move(type)}, {"bytes", std::move(bytes)}};
}

EncodableMap validRequest(Bytes bytes = {'n', 'e', 'w'}) { return request("report.txt", "text/plain", bytes); }

MethodOutcome createFailed() {
  return MethodOutcome::error("EXPORT_FAILED", "Could not create a temporary export document");
}
MethodOutcome writeFailed() { return MethodOutcome::error("EXPORT_FAILED", "Could not write the selected document"); }
MethodOutcome finalizeFailed() {
  return MethodOutcome::error("EXPORT_FAILED", "Could not finalize the selected document");
}

class ArtifactExportTest : public testing::RunnerChannelTest {
 protected:
  ArtifactExportTest() : RunnerChannelTest(kArtifactExportChannel) {
    host.facet<sim::SimIdentity>().setProcessId(4120);
    fs().addFolder(kFolder);
    serve([this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
      if (channel) {
        channel->HandleMethodCall(std::move(call), std::move(result));
      }
    });
    channel = std::make_unique<ArtifactExportChannel>(*dialogPort, *files, *identity);
  }

  sim::SimFileSystem& fs() { return host.facet<sim::SimFileSystem>(); }
  sim::SimSaveDialogs& dialogs() { return host.facet<sim::SimSaveDialogs>(); }

  MethodOutcome saveTo(const std::string& path, EncodableMap arguments = validRequest()) {
    dialogs().script(win::SaveDialogAnswer::chosen(path));
    return call("saveArtifact", std::move(arguments));
  }

  std::unique_ptr<win::SaveDialogPort> dialogPort = win::makeSimSaveDialogPort(host);
  std::unique_ptr<win::FilePort> files = win::makeSimFilePort(host);
  std::unique_ptr<win::IdentityPort> identity = win::makeSimIdentityPort(host);
  std::unique_ptr<ArtifactExportChannel> channel;
};

TEST_F(ArtifactExportTest, ChecksTheRequestInOrder) {
  const MethodOutcome invalid = MethodOutcome::error("INVALID_ARTIFACT", "Artifact metadata or content is invalid");
  const MethodOutcome accepted = MethodOutcome::success("cancelled");
  const Bytes one{1};
  struct Case {
    const char* what;
    EncodableValue arguments;
    MethodOutcome expected;
  };
  const std::vector<Case> cases = {
      {"no arguments", EncodableValue(), MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {"a list", EncodableList{"report.txt"}, MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {"no bytes", EncodableMap{{"fileName", "a"}, {"mediaType", "text/plain"}},
       MethodOutcome::error("MISSING_ARGS", "Artifact metadata and bytes are required")},
      {"no name, bad type", EncodableMap{{"mediaType", 5}, {"bytes", one}},
       MethodOutcome::error("MISSING_ARGS", "Artifact metadata and bytes are required")},
      {"name not text", request(7, "text/plain", one), invalid},
      {"bytes as text", request("a", "text/plain", "abc"), invalid},
      {"bytes as list", request("a", "text/plain", EncodableList{1, 2}), invalid},
      {"120 bytes", request(std::string(120, 'n'), "text/plain", one), accepted},
      {"121 bytes", request(std::string(121, 'n'), "text/plain", one), invalid},
      {"empty name", request("", "text/plain", one), invalid},
      {"all allowed", request("Report-1_v2.final copy", "text/plain", one), accepted},
      {"leading dot", request(".report", "text/plain", one), invalid},
      {"trailing dot", request("report.", "text/plain", one), invalid},
      {"leading space", request(" report", "text/plain", one), invalid},
      {"trailing space", request("report ", "text/plain", one), invalid},
      {"slash", request("a/b.txt", "text/plain", one), invalid},
      {"backslash", request("a\\b.txt", "text/plain", one), invalid},
      {"colon", request("a:b.txt", "text/plain", one), invalid},
      {"non-ASCII", request("r\xC3\xA9sum\xC3\xA9.txt", "text/plain", one), invalid},
      {"restricted names", request("a", "application/vnd.korvel+json!#$&^_-.", one), accepted},
      {"no slash", request("a", "textplain", one), invalid},
      {"slash first", request("a", "/plain", one), invalid},
      {"slash last", request("a", "text/", one), invalid},
      {"two slashes", request("a", "text/pl/ain", one), invalid},
      {"parameter", request("a", "text/plain;charset=utf-8", one), invalid},
      {"space", request("a", "text/pla in", one), invalid},
      {"no bytes at all", request("a", "text/plain", Bytes{}), invalid},
      {"one byte", request("a", "text/plain", one), accepted},
      {"10 MiB", request("a", "text/plain", Bytes(10485760, 7)), accepted},
      {"10 MiB and one", request("a", "text/plain", Bytes(10485761, 7)), invalid},
  };
  for (const auto& c : cases) {
    auto outcome = invoke("saveArtifact", c.arguments);
    // An accepted request waits for the dialog; a refused one never opens it.
    EXPECT_EQ(dialogs().openCount(), c.expected == accepted ? 1u : 0u) << c.what;
    dialogs().answerOpen(win::SaveDialogAnswer::cancelled());
    executor.runUntilIdle();
    ASSERT_TRUE(outcome.isReady()) << c.what;
    EXPECT_EQ(outcome.value(), c.expected) << c.what;
  }
}

TEST_F(ArtifactExportTest, ShowsTheDialogAndRepliesOnlyWhenItAnswers) {
  auto outcome = invoke("saveArtifact", validRequest());
  EXPECT_FALSE(outcome.isReady());
  ASSERT_EQ(dialogs().openCount(), 1u);
  win::SaveDialogRequest expected;
  expected.suggestedName = "report.txt";
  EXPECT_EQ(dialogs().shown().back(), expected);
  EXPECT_EQ(expected.filters, (std::vector<win::FileTypeFilter>{{"All files", "*.*"}}));
  EXPECT_EQ(expected.nameBufferChars, 32768u);

  ASSERT_TRUE(dialogs().answerOpen(win::SaveDialogAnswer::chosen(kTarget)));
  executor.runUntilIdle();
  ASSERT_TRUE(outcome.isReady());
  EXPECT_EQ(outcome.value(), MethodOutcome::success("completed"));
  EXPECT_EQ(fs().read(kTarget), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(fs().filesIn(kFolder), (std::vector<std::string>{kTarget}));
}

TEST_F(ArtifactExportTest, CancelAndDialogErrors) {
  dialogs().script(win::SaveDialogAnswer::cancelled());
  EXPECT_EQ(call("saveArtifact", validRequest()), MethodOutcome::success("cancelled"));
  dialogs().script(win::SaveDialogAnswer::error(0x3002));
  EXPECT_EQ(call("saveArtifact", validRequest()), MethodOutcome::error("EXPORT_UNAVAILABLE", "Windows save dialog failed"));
  EXPECT_TRUE(fs().filesIn(kFolder).empty());
}

TEST_F(ArtifactExportTest, ReplacesAnExistingFileWithExactlyTheNewBytes) {
  fs().putFile(kTarget, Bytes(100, 'o'));
  fs().setWriteChunk(2);  // the writer goes on after short writes
  EXPECT_EQ(saveTo(kTarget, validRequest({'a', 'b', 'c', 'd', 'e'})), MethodOutcome::success("completed"));
  EXPECT_EQ(fs().read(kTarget), (Bytes{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_EQ(fs().filesIn(kFolder).size(), 1u);
}

TEST_F(ArtifactExportTest, StepsOverLeftoversOfEarlierRuns) {
  for (int n = 0; n < 15; ++n) {
    fs().putFile(std::string(kTarget) + ".korvel-tmp-4120-" + std::to_string(n), {'x'});
  }
  EXPECT_EQ(saveTo(kTarget), MethodOutcome::success("completed"));
  EXPECT_EQ(fs().read(kTarget), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(fs().filesIn(kFolder).size(), 16u);  // the 15 leftovers stay as they were

  fs().putFile(std::string(kTarget) + ".korvel-tmp-4120-15", {'x'});
  fs().putFile(kTarget, {'o', 'l', 'd'});
  EXPECT_EQ(saveTo(kTarget), createFailed());
  EXPECT_EQ(fs().read(kTarget), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(fs().filesIn(kFolder).size(), 17u);

  // Another process's leftovers are not in the way.
  host.facet<sim::SimIdentity>().setProcessId(77);
  channel = std::make_unique<ArtifactExportChannel>(*dialogPort, *files, *identity);
  EXPECT_EQ(saveTo(kTarget), MethodOutcome::success("completed"));
}

TEST_F(ArtifactExportTest, EveryFailureRemovesItsTemporaryFileAndKeepsTheTarget) {
  struct Case {
    sim::FileOp op;
    win::FileError error;
    MethodOutcome expected;
  };
  const std::vector<Case> cases = {
      {sim::FileOp::createNew, win::FileError::ioError, createFailed()},
      {sim::FileOp::write, win::FileError::ioError, writeFailed()},
      {sim::FileOp::flush, win::FileError::ioError, writeFailed()},
      {sim::FileOp::close, win::FileError::ioError, writeFailed()},
      {sim::FileOp::moveReplace, win::FileError::accessDenied, finalizeFailed()},
  };
  for (const auto& c : cases) {
    fs().putFile(kTarget, {'o', 'l', 'd'});
    fs().failNext(c.op, c.error);
    EXPECT_EQ(saveTo(kTarget), c.expected) << static_cast<int>(c.op);
    EXPECT_EQ(fs().read(kTarget), (Bytes{'o', 'l', 'd'})) << static_cast<int>(c.op);
    EXPECT_EQ(fs().filesIn(kFolder), (std::vector<std::string>{kTarget})) << static_cast<int>(c.op);
  }
}

TEST_F(ArtifactExportTest, AFolderWithoutWritePermission) {
  fs().putFile(kTarget, {'o', 'l', 'd'});
  fs().denyWrites(kFolder);
  EXPECT_EQ(saveTo(kTarget), createFailed());
  EXPECT_EQ(fs().read(kTarget), (Bytes{'o', 'l', 'd'}));
}

TEST_F(ArtifactExportTest, ADialogAnsweringAfterTheChannelIsGoneTouchesNothing) {
  auto outcome = invoke("saveArtifact", validRequest());
  channel.reset();
  ASSERT_TRUE(dialogs().answerOpen(win::SaveDialogAnswer::chosen(kTarget)));
  executor.runUntilIdle();
  ASSERT_TRUE(outcome.isReady());
  EXPECT_EQ(outcome.value(), MethodOutcome::error("SHUTTING_DOWN", "The window is closing"));
  EXPECT_FALSE(fs().exists(kTarget));
}

TEST_F(ArtifactExportTest, OtherMethodsAreNotImplemented) {
  EXPECT_EQ(call("save", validRequest()), MethodOutcome::notImplemented());
}

// The same writer on the real file system.
class ArtifactExportLinuxTest : public testing::RunnerChannelTest {
 protected:
  ArtifactExportLinuxTest() : RunnerChannelTest(kArtifactExportChannel) {
    std::string base = (std::filesystem::temp_directory_path() / "korvel-export-XXXXXX").string();
    EXPECT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    serve([this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
      channel.HandleMethodCall(std::move(call), std::move(result));
    });
  }
  ~ArtifactExportLinuxTest() override {
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder, ignored);
  }

  MethodOutcome saveTo(const std::filesystem::path& path) {
    host.facet<sim::SimSaveDialogs>().script(win::SaveDialogAnswer::chosen(path.string()));
    return call("saveArtifact", validRequest());
  }

  static std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder;
  std::unique_ptr<win::SaveDialogPort> dialogPort = win::makeSimSaveDialogPort(host);
  std::unique_ptr<win::FilePort> files = win::makeLinuxFilePort();
  std::unique_ptr<win::IdentityPort> identity = win::makeLinuxIdentityPort();
  ArtifactExportChannel channel{*dialogPort, *files, *identity};
};

TEST_F(ArtifactExportLinuxTest, WritesAndReplacesAtomically) {
  const auto target = folder / "report.txt";
  std::ofstream(target) << "old content";
  EXPECT_EQ(saveTo(target), MethodOutcome::success("completed"));
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  // A leftover of an earlier run of this process id is stepped over and left alone.
  const auto leftover = folder / ("report.txt.korvel-tmp-" + std::to_string(::getpid()) + "-0");
  std::ofstream(leftover) << "x";
  EXPECT_EQ(saveTo(target), MethodOutcome::success("completed"));
  EXPECT_EQ(contents(leftover), "x");
}

// An exported configuration holds keys: the saved file is its owner's alone, whatever the
// process's umask lets through and whatever mode a file it replaces had.
TEST_F(ArtifactExportLinuxTest, TheSavedFileIsReadableByItsOwnerAlone) {
  struct Case {
    const char* name;
    std::optional<std::filesystem::perms> existing;
  };
  const Case cases[] = {{"a new file", std::nullopt}, {"over a file others could read", std::filesystem::perms(0644)}};
  // Nothing of the mode is taken away by the umask: the mode is the file's own.
  struct OpenUmask {
    ::mode_t previous = ::umask(0);
    ~OpenUmask() { ::umask(previous); }
  } openUmask;
  for (const Case& c : cases) {
    const auto target = folder / (std::string(c.name) + ".conf");
    if (c.existing) {
      std::ofstream(target) << "old content";
      std::filesystem::permissions(target, *c.existing);
    }
    EXPECT_EQ(saveTo(target), MethodOutcome::success("completed")) << c.name;
    EXPECT_EQ(contents(target), "new") << c.name;
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0) << c.name;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
  }
}

TEST_F(ArtifactExportLinuxTest, ACancelledDialogWritesNothing) {
  host.facet<sim::SimSaveDialogs>().script(win::SaveDialogAnswer::cancelled());
  EXPECT_EQ(call("saveArtifact", validRequest()), MethodOutcome::success("cancelled"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(ArtifactExportLinuxTest, AFailedMoveKeepsTheTargetAndRemovesTheTemporaryFile) {
  // A target that is a folder with content cannot be replaced by a file.
  const auto target = folder / "report.txt";
  std::filesystem::create_directory(target);
  std::ofstream(target / "keep") << "kept";
  EXPECT_EQ(saveTo(target), finalizeFailed());
  EXPECT_EQ(contents(target / "keep"), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(ArtifactExportLinuxTest, AFolderWithoutWritePermission) {
  const auto target = folder / "report.txt";
  std::ofstream(target) << "old content";
  // Permissions do not bind the superuser: as root (CI), the export runs as an unprivileged
  // user who owns the folder.
  std::optional<korvel::testing::ScopedEffectiveUser> asUser;
  if (::geteuid() == 0) {
    const korvel::testing::UserAccount account = korvel::testing::unprivilegedAccount();
    ASSERT_EQ(::chown(folder.c_str(), account.uid, account.gid), 0) << std::strerror(errno);
    asUser.emplace(account);
    ASSERT_TRUE(asUser->active()) << asUser->failure();
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(saveTo(target), createFailed());
  asUser.reset();
  EXPECT_EQ(contents(target), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
      << "no temporary file was left";
}

}  // namespace
}  // namespace korvel::runner
