/*
 * Checks the protected storage functions against a simulated file system, and the Linux port
 * against a real temporary folder. Most storage tests write to kConfig through the fixture, then
 * look at content, descriptors, leftover files and the error text. Failures are injected per
 * operation with failSecured, so a write or removal can be stopped at a chosen step and the state
 * it leaves behind examined. The privileges must be off again after success and failure alike.
 */
#include "windows/vpn_bridge/protected/protected_storage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "lib/time/virtual_clock.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/sim/sim_host.h"
#include "windows/vpn_bridge/protected/protected_paths.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::runner {
namespace {

namespace win = platform::win;
using win::sim::SecuredOp;
using Bytes = std::vector<std::uint8_t>;

constexpr char kProgramData[] = "C:\\ProgramData";
constexpr char kProduct[] = "C:\\ProgramData\\KorvelVPN";
constexpr char kFolder[] = "C:\\ProgramData\\KorvelVPN\\WireGuard";
constexpr char kConfig[] = "C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf";
// Lies in the same folder as the configuration, so publishing it is a rename and not a copy
// between folders.
constexpr char kTemporary[] = "C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf.tmp";

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The descriptor that the apply SDDL strings of the header stand for. Folder entries pass on to
// files and subfolders (OICI), file entries do not. The comparison includes the order, so the
// system account has to come before the administrators.
win::SecurityDescriptor protectedDescriptor(bool folder) {
  const bool inherit = folder;
  return {.owner = "S-1-5-18",
          .group = "S-1-5-18",
          .dacl = win::Dacl{.isProtected = true,
                            .entries = {{true, inherit, inherit, false, win::kFileAllAccess, "S-1-5-18"},
                                        {true, inherit, inherit, false, win::kFileAllAccess, "S-1-5-32-544"}}}};
}

class ProtectedStorageTest : public ::testing::Test {
 protected:
  // ProgramData alone exists at the start, so the first write has to make both the product folder
  // and the tunnel folder.
  ProtectedStorageTest() { fs.addFolder(kProgramData); }

  bool write(std::string_view content) { return WriteProtectedConfig(*files, kConfig, bytes(content), &error); }

  time::VirtualClock clock;
  win::sim::SimHost host{clock};
  win::sim::SimFileSystem& fs = host.facet<win::sim::SimFileSystem>();
  std::unique_ptr<win::SecuredFilePort> files = win::makeSimSecuredFilePort(host);
  std::string error;
};

TEST(ProtectedPathsTest, ConfigurationsLieInFoldersOfTheirOwnUnderTheProductFolder) {
  EXPECT_EQ(WireGuardConfigPath(kProgramData), kConfig);
  // A trailing backslash on the base folder must not be doubled in the result.
  EXPECT_EQ(AwgConfigPath("C:\\ProgramData\\"), "C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf");
  EXPECT_EQ(XrayConfigPath(kProgramData), "C:\\ProgramData\\KorvelVPN\\Xray\\active_config.json");
  EXPECT_EQ(OpenVpnConfigPath(kProgramData), "C:\\ProgramData\\KorvelVPN\\OpenVPN\\openvpn.ovpn");
  // An unknown base gives an empty path rather than a relative one; the write and removal
  // functions then refuse it.
  EXPECT_EQ(WireGuardConfigPath(""), "");
  EXPECT_EQ(TemporaryConfigPath(kConfig), kTemporary);
}

TEST(Win32ErrorTextTest, TheSystemMessageTrimmedWithTheCodeOrTheBareCode) {
  EXPECT_EQ(platform::win::Win32ErrorText(5), "Access is denied. (5)");
  EXPECT_EQ(platform::win::Win32ErrorText(1300), "Not all privileges or groups referenced are assigned to the caller. (1300)");
  // A code without a system message. It is above 2147483647, so printing it as a signed number
  // would give -294967296.
  EXPECT_EQ(platform::win::Win32ErrorText(4000000000u), "Win32 error 4000000000");
}

TEST_F(ProtectedStorageTest, PublishesTheFileWithOnlySystemAndAdministratorsInProtectedFolders) {
  ASSERT_TRUE(write("[Interface]\nPrivateKey = k\n")) << error;

  EXPECT_EQ(fs.read(kConfig), bytes("[Interface]\nPrivateKey = k\n"));
  EXPECT_FALSE(fs.exists(kTemporary));
  EXPECT_EQ(fs.securityOf(kConfig), protectedDescriptor(false));
  EXPECT_EQ(fs.securityOf(kFolder), protectedDescriptor(true));
  // The product folder is secured too: whoever could change it could otherwise swap the tunnel
  // folder below it.
  EXPECT_EQ(fs.securityOf(kProduct), protectedDescriptor(true));
  const auto attributes = fs.attributesOf(kConfig);
  // Kept out of the content index, which would otherwise hold a second copy of the key text.
  EXPECT_TRUE(attributes->hidden && attributes->notContentIndexed);
  // The privileges were on for the changes only.
  EXPECT_TRUE(fs.enabledPrivileges().empty());
}

TEST_F(ProtectedStorageTest, ReplacesAnEarlierFileAndAStaleTemporaryLeftByACrash) {
  ASSERT_TRUE(write("old")) << error;
  // The temporary is created as a new file, which fails if one exists, so a leftover must be
  // deleted first or each later write would fail.
  fs.putFile(kTemporary, bytes("stale"));
  ASSERT_TRUE(write("new")) << error;
  EXPECT_EQ(fs.read(kConfig), bytes("new"));
  EXPECT_FALSE(fs.exists(kTemporary));

  // Bytes handed over a few at a time, and no bytes at all.
  fs.setWriteChunk(2);
  // At 2 bytes a call these 15 bytes take eight writes, the last of a single byte, so the writer
  // has to go on from where the previous call stopped.
  ASSERT_TRUE(write("chunked content")) << error;
  EXPECT_EQ(fs.read(kConfig), bytes("chunked content"));
  // Empty content is a valid write: it replaces the earlier text with an empty file and is not
  // treated as a failure.
  ASSERT_TRUE(write("")) << error;
  EXPECT_EQ(fs.read(kConfig), Bytes{});
}

TEST_F(ProtectedStorageTest, AFolderThatIsAJunctionIsRefusedAndNothingIsWritten) {
  fs.addJunction(kFolder);
  EXPECT_FALSE(write("secret"));
  EXPECT_EQ(error, "Protected configuration path is not a normal directory");
  // The refusal comes before a temporary is created, so nothing has gone through the junction.
  EXPECT_TRUE(fs.filesIn(kFolder).empty());
}

TEST_F(ProtectedStorageTest, AnEmptyPathMeansProgramDataCouldNotBeResolved) {
  EXPECT_FALSE(WriteProtectedConfig(*files, WireGuardConfigPath(""), bytes("x"), &error));
  EXPECT_EQ(error, "Cannot resolve the system ProgramData directory");
  EXPECT_FALSE(RemoveProtectedConfig(*files, "", &error));
}

// One step made to fail: arrange sets the fault before the write, and message is the whole error
// text, system part included.
struct WriteFailure {
  const char* name;
  std::function<void(win::sim::SimFileSystem&)> arrange;
  const char* message;
};

class WriteFailures : public ProtectedStorageTest, public ::testing::WithParamInterface<WriteFailure> {};

// These checks hold wherever the write stops, so a failed attempt leaves nothing with the secret
// in it under either name.
TEST_P(WriteFailures, FailWithTheirMessageAndLeaveNoTemporaryOrUnprotectedFile) {
  GetParam().arrange(fs);
  EXPECT_FALSE(write("secret"));
  EXPECT_EQ(error, GetParam().message);
  EXPECT_FALSE(fs.exists(kTemporary));
  EXPECT_FALSE(fs.exists(kConfig));
  EXPECT_TRUE(fs.enabledPrivileges().empty());
}

// The cases follow the steps of a write. In staleTemporary no old file exists, yet the deletion is
// still attempted, and an error other than absence ends the write. In ownerNotTaken the refusal is
// tied to the final path, so the file is already published when it comes and has to be deleted
// again.
INSTANTIATE_TEST_SUITE_P(
    EachStep, WriteFailures,
    ::testing::Values(
        WriteFailure{"folder", [](auto& fs) { fs.failSecured(SecuredOp::createFolder, 5); },
                     "Cannot create protected configuration directory: Access is denied. (5)"},
        WriteFailure{"notAdministrator", [](auto& fs) { fs.setPrivilegesHeld(false); },
                     "Cannot enable Windows privilege: Not all privileges or groups referenced are assigned to the "
                     "caller. (1300)"},
        WriteFailure{"staleTemporary", [](auto& fs) { fs.failSecured(SecuredOp::deleteFile, 5); },
                     "Cannot remove stale temporary configuration: Access is denied. (5)"},
        WriteFailure{"create", [](auto& fs) { fs.failSecured(SecuredOp::createNew, 5); },
                     "Cannot create protected temporary configuration: Access is denied. (5)"},
        WriteFailure{"write", [](auto& fs) { fs.failSecured(SecuredOp::write, 112); },
                     "Cannot write protected configuration: There is not enough space on the disk. (112)"},
        WriteFailure{"flush", [](auto& fs) { fs.failSecured(SecuredOp::flush, 31); },
                     "Cannot flush protected configuration: A device attached to the system is not functioning. "
                     "(31)"},
        WriteFailure{"publish", [](auto& fs) { fs.failSecured(SecuredOp::moveReplace, 5); },
                     "Cannot publish protected configuration atomically: Access is denied. (5)"},
        WriteFailure{"ownerNotTaken", [](auto& fs) { fs.refuseOwner(kConfig); },
                     "Cannot protect configuration owner/ACL: This security ID may not be assigned as the owner of "
                     "this object. (1307)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtectedStorageTest, AnExistingFolderIsReSecuredAndAFileWhereAFolderBelongsIsRefused) {
  fs.addFolder(kFolder);  // made by someone else, with no protection
  ASSERT_TRUE(EnsureProtectedDirectory(*files, kFolder, &error)) << error;
  EXPECT_EQ(fs.securityOf(kFolder), protectedDescriptor(true));

  // A plain file holds the folder's name, so creation finds the name taken, and the check of what
  // is there has to tell a file from a folder.
  fs.putFile("C:\\ProgramData\\KorvelVPN\\AWG2", bytes("x"));
  EXPECT_FALSE(EnsureProtectedDirectory(*files, "C:\\ProgramData\\KorvelVPN\\AWG2", &error));
  EXPECT_EQ(error, "Protected configuration path is not a normal directory");
}

TEST_F(ProtectedStorageTest, RemovalTakesFileTemporaryAndEmptyFoldersAndCountsAbsenceAsDone) {
  ASSERT_TRUE(write("secret")) << error;
  fs.putFile(kTemporary, bytes("half"));
  // The files have to go before the folders, since a folder is removed only when empty; the tunnel
  // folder goes before the product folder for the same reason.
  ASSERT_TRUE(RemoveWireGuardConfig(*files, kProgramData, &error)) << error;
  EXPECT_FALSE(fs.exists(kConfig));
  EXPECT_FALSE(fs.exists(kTemporary));
  EXPECT_FALSE(fs.folderExists(kFolder));
  EXPECT_FALSE(fs.folderExists(kProduct));

  // Nothing there: done, and an empty product folder goes too.
  fs.addFolder(kProduct);
  EXPECT_TRUE(RemoveWireGuardConfig(*files, kProgramData, &error));
  EXPECT_FALSE(fs.folderExists(kProduct));

  // Another tunnel's folder keeps the product folder.
  ASSERT_TRUE(WriteProtectedConfig(*files, AwgConfigPath(kProgramData), bytes("awg"), &error)) << error;
  ASSERT_TRUE(write("wg")) << error;
  EXPECT_TRUE(RemoveWireGuardConfig(*files, kProgramData, &error));
  EXPECT_TRUE(fs.folderExists(kProduct));
  EXPECT_TRUE(fs.exists(AwgConfigPath(kProgramData)));
}

TEST_F(ProtectedStorageTest, ADeletionThatFailsKeepsTheFoldersAndSaysWhy) {
  ASSERT_TRUE(write("secret")) << error;
  // Set after the write, because the write itself deletes a stale temporary and would fail on the
  // same fault.
  fs.failSecured(SecuredOp::deleteFile, 5, 2);
  EXPECT_FALSE(RemoveWireGuardConfig(*files, kProgramData, &error));
  EXPECT_EQ(error, "Cannot delete protected configuration: Access is denied. (5)");
  EXPECT_TRUE(fs.exists(kConfig));
  EXPECT_TRUE(fs.folderExists(kFolder));
}

// fileRemains is whether the old file is still there afterwards, and lines is the exact log, empty
// when nothing was done.
struct LegacyCase {
  const char* name;
  std::function<void(win::sim::SimFileSystem&)> arrange;
  bool fileRemains;
  std::vector<std::string> lines;
};

class LegacyTempConfig : public ProtectedStorageTest, public ::testing::WithParamInterface<LegacyCase> {};

TEST_P(LegacyTempConfig, IsDeletedOnlyFromAPlainFolder) {
  GetParam().arrange(fs);
  std::vector<std::string> lines;
  RemoveLegacyTempConfig(*files, [&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(fs.exists(kLegacyTempConfig.data()), GetParam().fileRemains);
  EXPECT_EQ(lines, GetParam().lines);
}

// A junction or an absent file is passed over without a log line; a removal and a failed removal
// write one line each.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyTempConfig,
    ::testing::Values(
        LegacyCase{"plainFolder", [](auto& fs) { fs.putFile("C:\\Temp\\KorvelVPN.conf", {}); }, false,
                   {"removed legacy C:\\Temp\\KorvelVPN.conf"}},
        LegacyCase{"junction",
                   [](auto& fs) {
                     fs.putFile("C:\\Temp\\KorvelVPN.conf", {});
                     // Put in place after the file, so the file can be reached through the
                     // junction and its survival shows the link was not followed.
                     fs.addJunction("C:\\Temp");
                   },
                   true, {}},
        LegacyCase{"deleteFails",
                   [](auto& fs) {
                     fs.putFile("C:\\Temp\\KorvelVPN.conf", {});
                     fs.failSecured(SecuredOp::deleteFile, 5);
                   },
                   true, {"WARNING: cannot remove legacy C:\\Temp\\KorvelVPN.conf: Access is denied. (5)"}},
        LegacyCase{"absent", [](auto& fs) { fs.addFolder("C:\\Temp"); }, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The Linux port: links are reparse points, the DACL becomes the owner-only mode, and
// without root the privileges are refused as for a runner without administrator rights.
TEST(LinuxSecuredFilesTest, OwnerOnlyModesAndLinksNeverFollowed) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the X letters in place, so base must be a writable string and holds the real
  // folder name from then on.
  std::string base = (fs::temp_directory_path() / "korvel-protected-XXXXXX").string();
  ASSERT_NE(::mkdtemp(base.data()), nullptr);
  auto files = win::makeLinuxSecuredFilePort();
  const std::string folder = base + "/KorvelVPN";

  ASSERT_EQ(files->createFolder(folder, *win::parseSddl(kFolderCreateSddl)), 0u);
  // A second creation answers 183 for a folder and 80 for a file, so callers can tell an existing
  // name from a real failure.
  EXPECT_EQ(files->createFolder(folder, *win::parseSddl(kFolderCreateSddl)), 183u);
  auto created = files->createNew(folder + "/a.conf", *win::parseSddl(kFileCreateSddl), {});
  ASSERT_EQ(created.error, 0u);
  created.file->close();
  EXPECT_EQ(files->createNew(folder + "/a.conf", *win::parseSddl(kFileCreateSddl), {}).error, 80u);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask drops the file type bits. A folder needs the execute bit to be entered, hence 0700
  // against 0600 for the file.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder + "/a.conf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  fs::create_directory_symlink(folder, base + "/link");
  // The link itself is described, not the folder it leads to, and opening it is refused.
  EXPECT_TRUE(files->attributes(base + "/link").attributes.reparsePoint);
  EXPECT_FALSE(files->openObject(base + "/link").object);
  EXPECT_EQ(files->attributes(base + "/none/x").error, 3u);
  // A Windows or relative path names nothing on Linux, whatever the current folder holds.
  const auto cwd = fs::current_path();
  // Backslash and colon are ordinary characters in a Linux name, so the entries made next lie
  // directly in base. Without the absolute path check they would be found from here, and the old
  // configuration's name would match a real file.
  fs::current_path(base);
  fs::create_directory("C:\\Temp");
  { std::ofstream("C:\\Temp\\KorvelVPN.conf") << "k"; }
  for (const char* path : {"C:\\Temp", "C:\\Temp\\KorvelVPN.conf", "relative/file"}) {
    EXPECT_EQ(files->attributes(path).error, 3u) << path;
    EXPECT_EQ(files->deleteFile(path), 3u) << path;
  }
  RemoveLegacyTempConfig(*files, {});
  EXPECT_TRUE(fs::exists("C:\\Temp\\KorvelVPN.conf"));
  // Left before the clean-up, so that the process does not stay in a folder that is being deleted.
  fs::current_path(cwd);

  // The folder exists already, so the call gets past creation and fails at the privilege, which
  // root would be granted.
  if (::geteuid() != 0) {
    std::string error;
    EXPECT_FALSE(EnsureProtectedDirectory(*files, folder, &error));
    EXPECT_EQ(error, "Cannot enable Windows privilege: " + platform::win::Win32ErrorText(1300));
  }
  // The form with an error code does not throw, so a failed clean-up cannot fail the test.
  std::error_code ignored;
  fs::remove_all(base, ignored);
}

}  // namespace
}  // namespace korvel::runner
