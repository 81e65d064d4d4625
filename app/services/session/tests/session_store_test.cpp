#include "app/services/session/session_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/utils/local_file_system.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using json::Json;
using plugins::FakeSecureStorage;
using plugins::FakeSecureStorageFaults;
using toolkit::async::Future;

const std::string kFolder = "/support";
const std::string kFile = "/support/session.json";
const std::string kWarn = "[SESSION] \u26A0\uFE0F ";

Json record(const std::string& email, const std::string& access, const std::optional<std::string>& refresh) {
  Json r = Json::object();
  r["email"] = email;
  r["access"] = access;
  r["refresh"] = refresh ? Json(*refresh) : Json(nullptr);
  return r;
}

class SessionStoreTest : public testing::AppLoopTest {
 protected:
  SessionStore::Options options() {
    return {.storage = storage, .files = files, .folder = [this] { return folder(); }};
  }
  std::string folder() const {
    if (!hasFolder) throw toolkit::async::StateError("no roaming folder");
    return kFolder;
  }

  SessionStore& store() {
    if (!_store) _store = std::make_unique<SessionStore>(options());
    return *_store;
  }

  SessionCommit commitOf(const std::string& access, std::optional<std::string> refresh,
                         std::optional<std::string> clientId = "c1") {
    return {.accessToken = access,
            .refreshToken = refresh,
            .clientId = clientId,
            .record = record("a@example.test", access, refresh),
            .isCurrent = {},
            .onCommitted = [this] { ++committed; }};
  }

  bool commit(SessionCommit c) { return await(store().commitSession(std::move(c))); }
  std::exception_ptr commitFailure(SessionCommit c) {
    Future<bool> f = settle(store().commitSession(std::move(c)));
    return f.error();
  }
  std::optional<std::string> read(std::string_view name) { return await(store().read(std::string(name))); }
  // What a new start reads.
  std::optional<std::string> readFresh(std::string_view name) {
    SessionStore fresh(options());
    return await(fresh.read(std::string(name)));
  }
  Json fileJson() const {
    const std::optional<std::string> text = files->text(kFile);
    if (!text) return nullptr;
    return *json::parse(*text);
  }
  // A warning line of the session store: tag "SESSION", the text after the warning mark.
  bool logged(const std::string& text) const {
    for (const log::Line& line : logs.withTag("SESSION")) {
      if (line.text == "\u26A0\uFE0F " + text) return true;
    }
    return false;
  }

  std::shared_ptr<FakeSecureStorage> storage = std::make_shared<FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
  bool hasFolder = true;
  int committed = 0;

 private:
  std::unique_ptr<SessionStore> _store;
};

std::string messageOf(const std::exception_ptr& e) { return toolkit::async::messageOf(e); }

TEST_F(SessionStoreTest, CommitLandsInSecureStorageAndIsConfirmed) {
  EXPECT_TRUE(commit(commitOf("A1", "R1")));
  EXPECT_EQ(committed, 1);
  EXPECT_EQ(storage->stored("access_token"), "A1");
  EXPECT_EQ(storage->stored("refresh_token"), "R1");
  EXPECT_EQ(storage->stored("saved_account_sessions"),
            R"({"c1":{"email":"a@example.test","access":"A1","refresh":"R1"}})");
  EXPECT_FALSE(files->exists(kFile));
  EXPECT_FALSE(store().usesFileStore());
  EXPECT_EQ(read("access_token"), "A1");
  EXPECT_TRUE(logs.withTag("").empty());
}

TEST_F(SessionStoreTest, CommitWithoutRefreshTokenDeletesTheStoredOne) {
  storage->seed("refresh_token", "R0");
  SessionCommit c = commitOf("A1", "");
  c.record["refresh"] = nullptr;
  EXPECT_TRUE(commit(std::move(c)));
  EXPECT_EQ(storage->stored("refresh_token"), std::nullopt);
  EXPECT_EQ(readFresh("refresh_token"), std::nullopt);
  EXPECT_EQ(storage->stored("saved_account_sessions"),
            R"({"c1":{"email":"a@example.test","access":"A1","refresh":null}})");
}

TEST_F(SessionStoreTest, CommitWithoutClientIdLeavesSavedAccountsAlone) {
  storage->seed("saved_account_sessions", R"({"c9":{"access":"X"}})");
  EXPECT_TRUE(commit(commitOf("A1", "R1", std::nullopt)));
  EXPECT_EQ(storage->stored("saved_account_sessions"), R"({"c9":{"access":"X"}})");
}

struct FallbackCase {
  const char* name;
  FakeSecureStorageFaults faults;
  const char* firstLine;  // after the warning sign and the tag
};

class SessionStoreFallbackTest : public SessionStoreTest, public ::testing::WithParamInterface<FallbackCase> {};

// Secure storage that does not keep what it is given sends the whole session to the file,
// and a fresh store (as at the next start) reads it back from there.
TEST_P(SessionStoreFallbackTest, CommitFallsBackToTheProtectedFile) {
  storage->setFaults(GetParam().faults);
  EXPECT_TRUE(commit(commitOf("A1", "R1")));
  EXPECT_EQ(committed, 1);
  EXPECT_TRUE(store().usesFileStore());
  const Json file = fileJson();
  EXPECT_EQ(file["access_token"], "A1");
  EXPECT_EQ(file["refresh_token"], "R1");
  EXPECT_EQ(file["saved_account_sessions"], R"({"c1":{"email":"a@example.test","access":"A1","refresh":"R1"}})");
  EXPECT_EQ(readFresh("access_token"), "A1");
  EXPECT_TRUE(logs.containsFragment(kWarn + GetParam().firstLine)) << ::testing::PrintToString(logs.formatted());
  // Every file was made the user's alone, the temporary included.
  ASSERT_FALSE(files->madeFiles().empty());
  for (const auto& [path, mode] : files->madeFiles()) {
    EXPECT_EQ(path, kFile + ".tmp");
    EXPECT_EQ(mode, kOwnerOnly);
  }
  EXPECT_EQ(files->mode(kFile), kOwnerOnly);
  EXPECT_FALSE(files->exists(kFile + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    FailureModes, SessionStoreFallbackTest,
    ::testing::Values(
        FallbackCase{"Refuse", {.refuseWrites = true}, "keychain write failed for access_token: SecureStorageException"},
        FallbackCase{"SilentlyNotKeep", {.dropWrites = true}, "keychain did not keep access_token; using the file store"},
        FallbackCase{"PresentButUnreadable",
                     {.presentButUnreadable = true},
                     "keychain did not keep access_token; using the file store"},
        FallbackCase{"FailsEveryWriteAndRead",
                     {.refuseWrites = true, .failReads = true},
                     "keychain write failed for access_token: SecureStorageException"}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST_F(SessionStoreTest, OlderValueKeptBySecureStorageRollsTheCommitBack) {
  storage->setFaults({.keepOlderValue = true});
  storage->seed("access_token", "A0");
  storage->seed("refresh_token", "R0");
  storage->seed("saved_account_sessions", "{}");
  EXPECT_FALSE(commit(commitOf("A1", "R1")));
  EXPECT_EQ(committed, 0);
  EXPECT_FALSE(store().usesFileStore());
  EXPECT_FALSE(files->exists(kFile));
  EXPECT_EQ(readFresh("access_token"), "A0");
  EXPECT_EQ(readFresh("refresh_token"), "R0");
  EXPECT_TRUE(logged("keychain did not keep access_token; using the file store"));
}

TEST_F(SessionStoreTest, RollbackThatCannotBeConfirmedFails) {
  // The commit is given up after its access token landed, and that token cannot be taken
  // out again.
  storage->setFaults("access_token", {.refuseDeletes = true});
  SessionCommit c = commitOf("A1", "R1");
  c.isCurrent = [this] { return storage->stored("access_token") != "A1"; };
  const std::exception_ptr failure = commitFailure(std::move(c));
  ASSERT_TRUE(failure);
  EXPECT_EQ(toolkit::async::typeNameOf(failure), "StateError");
  EXPECT_EQ(messageOf(failure), "session_store_rollback_unconfirmed");
  EXPECT_EQ(committed, 0);
}

TEST_F(SessionStoreTest, CommitGivenUpAfterTheAccessTokenRestoresThePreviousOne) {
  storage->seed("access_token", "A0");
  SessionCommit c = commitOf("A1", "R1");
  c.isCurrent = [this] { return storage->stored("access_token") != "A1"; };
  EXPECT_FALSE(commit(std::move(c)));
  EXPECT_EQ(committed, 0);
  EXPECT_EQ(storage->stored("access_token"), "A0");
  EXPECT_EQ(storage->stored("refresh_token"), std::nullopt);
  EXPECT_EQ(storage->stored("saved_account_sessions"), std::nullopt);
}

TEST_F(SessionStoreTest, CommitGivenUpWithoutPreviousTokenDeletesIt) {
  SessionCommit c = commitOf("A1", "R1");
  c.isCurrent = [this] { return storage->stored("access_token") != "A1"; };
  EXPECT_FALSE(commit(std::move(c)));
  EXPECT_EQ(storage->stored("access_token"), std::nullopt);
  EXPECT_EQ(readFresh("access_token"), std::nullopt);
}

TEST_F(SessionStoreTest, CommitGivenUpAfterAFileWriteRestoresTheFileAndTheMode) {
  files->put(kFile, R"({"other":"kept"})");
  storage->setFaults("refresh_token", {.refuseWrites = true});
  SessionCommit c = commitOf("A1", "R1");
  c.isCurrent = [this] { return files->text(kFile).value_or("").find("R1") == std::string::npos; };
  EXPECT_FALSE(commit(std::move(c)));
  EXPECT_EQ(committed, 0);
  EXPECT_EQ(files->text(kFile), R"({"other":"kept"})");
  EXPECT_FALSE(store().usesFileStore());
  EXPECT_EQ(storage->stored("access_token"), std::nullopt);
  EXPECT_EQ(readFresh("refresh_token"), std::nullopt);
}

TEST_F(SessionStoreTest, CommitGivenUpAfterTheSavedAccountsPutsTheOldRecordBack) {
  const std::string saved = R"({"c1":{"email":"old@x","access":"A0","refresh":null},"c0":{"access":"X"}})";
  storage->seed("access_token", "A0");
  storage->seed("saved_account_sessions", saved);
  SessionCommit c = commitOf("A1", "R1");
  c.isCurrent = [this] {
    return storage->stored("saved_account_sessions").value_or("").find("A1") == std::string::npos;
  };
  EXPECT_FALSE(commit(std::move(c)));
  EXPECT_EQ(storage->stored("saved_account_sessions"), saved);
  EXPECT_EQ(storage->stored("access_token"), "A0");
  EXPECT_EQ(storage->stored("refresh_token"), std::nullopt);
  EXPECT_EQ(committed, 0);
}

TEST_F(SessionStoreTest, UnreadableSecureStorageIsLoggedAndReadsAsAbsent) {
  storage->setFaults({.failReads = true});
  EXPECT_EQ(read("access_token"), std::nullopt);
  EXPECT_TRUE(logged("keychain read failed for access_token: SecureStorageException: read failed for access_token"));
}

TEST_F(SessionStoreTest, RollbackLeavesASecureValueItDidNotWrite) {
  storage->seed("access_token", "A0");
  SessionCommit c = commitOf("A1", "R1");
  // Another writer replaces the token while the commit runs.
  c.isCurrent = [this] {
    if (storage->stored("access_token") != "A1") return true;
    storage->seed("access_token", "B2");
    return false;
  };
  const std::exception_ptr failure = commitFailure(std::move(c));
  EXPECT_EQ(messageOf(failure), "session_store_rollback_unconfirmed");
  EXPECT_EQ(storage->stored("access_token"), "B2");
}

TEST_F(SessionStoreTest, CommitNotCurrentAtTheStartTouchesNothing) {
  SessionCommit c = commitOf("A1", "R1");
  c.isCurrent = [] { return false; };
  EXPECT_FALSE(commit(std::move(c)));
  EXPECT_TRUE(storage->calls().empty());
  EXPECT_TRUE(files->calls().empty());
}

TEST_F(SessionStoreTest, ChangesRunOneAtATimeInCallOrder) {
  Future<bool> first = store().commitSession(commitOf("A1", "R1"));
  Future<bool> second = store().commitSession(commitOf("A2", "R2", "c2"));
  EXPECT_TRUE(await(first));
  EXPECT_TRUE(await(second));
  EXPECT_EQ(storage->stored("access_token"), "A2");
  EXPECT_EQ(storage->stored("saved_account_sessions"),
            R"({"c1":{"email":"a@example.test","access":"A1","refresh":"R1"},)"
            R"("c2":{"email":"a@example.test","access":"A2","refresh":"R2"}})");
}

TEST_F(SessionStoreTest, RememberReplacesInPlaceAndAppendsNewRecords) {
  storage->seed("saved_account_sessions", R"({"a":{"access":"1"},"b":{"access":"2"}})");
  await(store().rememberSession("a", record("a@x", "3", std::nullopt), {}));
  await(store().rememberSession("c", record("c@x", "4", "r4"), {}));
  EXPECT_EQ(storage->stored("saved_account_sessions"),
            R"({"a":{"email":"a@x","access":"3","refresh":null},"b":{"access":"2"},)"
            R"("c":{"email":"c@x","access":"4","refresh":"r4"}})");
}

TEST_F(SessionStoreTest, RememberOverUnparseableTextStartsAnew) {
  storage->seed("saved_account_sessions", "not json");
  await(store().rememberSession("a", record("a@x", "1", std::nullopt), {}));
  EXPECT_EQ(storage->stored("saved_account_sessions"), R"({"a":{"email":"a@x","access":"1","refresh":null}})");
}

TEST_F(SessionStoreTest, ForgetRemovesOnlyARecordWithTheGivenToken) {
  const std::string saved = R"({"a":{"access":"new"},"b":{"access":"2"}})";
  storage->seed("saved_account_sessions", saved);
  await(store().forgetSession("a", "old", {}));
  EXPECT_EQ(storage->stored("saved_account_sessions"), saved);
  await(store().forgetSession("a", "new", {}));
  EXPECT_EQ(storage->stored("saved_account_sessions"), R"({"b":{"access":"2"}})");
}

TEST_F(SessionStoreTest, ForgetStopsOnUnparseableText) {
  storage->seed("saved_account_sessions", "[1,2]");
  await(store().forgetSession("a", "x", {}));
  EXPECT_EQ(storage->stored("saved_account_sessions"), "[1,2]");
}

TEST_F(SessionStoreTest, DeleteMatchingLeavesANewerSession) {
  ASSERT_TRUE(commit(commitOf("A1", "R1")));
  await(store().deleteMatching({{"access_token", "A0"}, {"refresh_token", "R1"}}, "c1"));
  EXPECT_EQ(storage->stored("access_token"), "A1");
  EXPECT_EQ(storage->stored("refresh_token"), "R1");
  EXPECT_NE(storage->stored("saved_account_sessions").value_or("").find("c1"), std::string::npos);
}

TEST_F(SessionStoreTest, DeleteMatchingRemovesTheTokensAndTheirRecord) {
  storage->seed("saved_account_sessions", R"({"c0":{"access":"X"}})");
  ASSERT_TRUE(commit(commitOf("A1", "R1")));
  await(store().deleteMatching({{"access_token", "A1"}, {"refresh_token", "R1"}}, "c1"));
  EXPECT_EQ(storage->stored("access_token"), std::nullopt);
  EXPECT_EQ(storage->stored("refresh_token"), std::nullopt);
  EXPECT_EQ(storage->stored("saved_account_sessions"), R"({"c0":{"access":"X"}})");
}

TEST_F(SessionStoreTest, DeleteMatchingThatCannotDeleteFails) {
  ASSERT_TRUE(commit(commitOf("A1", "R1")));
  storage->setFaults("access_token", {.refuseDeletes = true});
  Future<void> f = settle(store().deleteMatching({{"access_token", "A1"}, {"refresh_token", "R1"}}));
  EXPECT_EQ(messageOf(f.error()), "session_store_cleanup_unconfirmed");
  EXPECT_TRUE(logs.containsFragment(kWarn + "keychain delete failed for access_token: SecureStorageException"));
}

TEST_F(SessionStoreTest, EmptyingTheFileDeletesIt) {
  storage->setFaults({.refuseWrites = true});
  ASSERT_TRUE(commit(commitOf("A1", "R1", std::nullopt)));
  ASSERT_TRUE(files->exists(kFile));
  await(store().deleteMatching({{"access_token", "A1"}, {"refresh_token", "R1"}}));
  EXPECT_FALSE(files->exists(kFile));
  EXPECT_EQ(read("access_token"), std::nullopt);
  EXPECT_EQ(readFresh("refresh_token"), std::nullopt);
}

TEST_F(SessionStoreTest, PlainJsonFileIsReadAndItsOtherMembersIgnored) {
  files->put(kFile, R"({"access_token":"A7","refresh_token":5,"saved_account_sessions":""})");
  EXPECT_EQ(read("access_token"), "A7");
  EXPECT_EQ(read("refresh_token"), std::nullopt);
  EXPECT_EQ(read("saved_account_sessions"), std::nullopt);
}

TEST_F(SessionStoreTest, UnreadableFileIsLoggedOnceThenReplacedByTheNextWrite) {
  files->put(kFile, "{not json");
  EXPECT_EQ(read("access_token"), std::nullopt);
  EXPECT_EQ(read("refresh_token"), std::nullopt);
  std::size_t unreadable = 0;
  for (const std::string& line : logs.formatted()) unreadable += line.starts_with(kWarn + "unreadable file store: ");
  EXPECT_EQ(unreadable, 1u);
  storage->setFaults({.refuseWrites = true});
  EXPECT_TRUE(commit(commitOf("A1", "R1", std::nullopt)));
  EXPECT_EQ(fileJson(), Json::parse(R"({"access_token":"A1","refresh_token":"R1"})"));
}

TEST_F(SessionStoreTest, FileWhoseTemporaryCannotBeWrittenIsNotWritten) {
  storage->setFaults({.refuseWrites = true});
  files->failAlways(FileOp::write, kFile + ".tmp");
  EXPECT_FALSE(commit(commitOf("A1", "R1")));
  EXPECT_FALSE(files->exists(kFile));
  EXPECT_FALSE(files->exists(kFile + ".tmp"));
  EXPECT_TRUE(logged("file store write failed: FileSystemException"));
}

TEST_F(SessionStoreTest, NoSupportFolderMeansNoFile) {
  hasFolder = false;
  storage->setFaults({.refuseWrites = true});
  EXPECT_FALSE(commit(commitOf("A1", "R1")));
  EXPECT_TRUE(logs.containsFragment(kWarn + "no application support directory: StateError: no roaming folder"));
  EXPECT_TRUE(files->calls().empty());
}

TEST_F(SessionStoreTest, ValueKeptInSecureStorageLeavesTheFile) {
  files->put(kFile, R"({"access_token":"A0","other":"x"})");
  EXPECT_TRUE(commit(commitOf("A1", "R1", std::nullopt)));
  EXPECT_EQ(fileJson(), Json::parse(R"({"other":"x"})"));
  EXPECT_EQ(readFresh("access_token"), "A1");
}

// The machine's files under each mode they may be found in. Looks at the folder after every
// operation that makes or moves a file, so a temporary that existed with a wider mode even
// for a moment (made empty, then narrowed) is caught; the umask is 0 so that a mode left to
// the default shows as 0666.
class ModeWatchingFiles final : public FileSystem {
 public:
  explicit ModeWatchingFiles(std::filesystem::path folder) : _folder(std::move(folder)) {}

  Future<FileStatus> status(std::string path) override { return _real.status(std::move(path)); }
  Future<std::string> readAll(std::string path) override { return _real.readAll(std::move(path)); }
  Future<void> writeAndFlush(std::string path, std::string bytes, FileMode mode) override {
    return look(_real.writeAndFlush(std::move(path), std::move(bytes), mode));
  }
  Future<void> rename(std::string from, std::string to) override { return look(_real.rename(std::move(from), std::move(to))); }
  Future<void> replace(std::string target, std::string bytes, std::string temporary, FileMode mode) override {
    return look(_real.replace(std::move(target), std::move(bytes), std::move(temporary), mode));
  }
  Future<void> remove(std::string path) override { return _real.remove(std::move(path)); }
  Future<void> narrowMode(std::string path, FileMode mode) override { return _real.narrowMode(std::move(path), mode); }
  Future<void> createDirectories(std::string path) override { return _real.createDirectories(std::move(path)); }
  Future<std::vector<DirectoryEntry>> list(std::string folder) override { return _real.list(std::move(folder)); }
  Future<std::string> canonical(std::string path) override { return _real.canonical(std::move(path)); }

  // "name 0644" for every file seen with a mode other than 0600.
  std::vector<std::string> wider;

 private:
  Future<void> look(Future<void> done) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(_folder)) {
      const fs::perms mode = entry.symlink_status().permissions() & fs::perms::mask;
      if (mode != kOwnerOnly) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
        wider.push_back(entry.path().filename().string() + " " + octal);
      }
    }
    return done;
  }

  LocalFileSystem _real;
  std::filesystem::path _folder;
};

// The fallback file on the machine's files is the user's alone from its temporary's first
// byte, also when a plain, readable file of an older build was there before.
TEST_F(SessionStoreTest, RealFileIsReadableByTheUserAloneFromItsFirstByte) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) /
                       ("korvel_session_" + std::to_string(std::random_device()()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "session.json";
  std::ofstream(path) << R"({"access_token":"A0"})";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  const mode_t previousUmask = ::umask(0);

  storage->setFaults({.refuseWrites = true});
  auto watched = std::make_shared<ModeWatchingFiles>(dir);
  SessionStore real({.storage = storage, .files = watched, .folder = [dir] { return dir.string(); }});
  EXPECT_EQ(await(real.read("access_token")), "A0");
  watched->wider.clear();  // the older build's file, before the first write
  SessionCommit c = commitOf("A1", "R1", std::nullopt);
  EXPECT_TRUE(await(real.commitSession(std::move(c))));
  ::umask(previousUmask);

  EXPECT_EQ(watched->wider, std::vector<std::string>{});
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, kOwnerOnly);
  std::ifstream in(path);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, R"({"access_token":"A1","refresh_token":"R1"})");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korvel::app
