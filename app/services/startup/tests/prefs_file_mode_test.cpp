// The preferences hold pending invitation tokens: on the machine's files, the main file and
// its backup are the user's alone (0600) after every write, also where an older build left
// them readable by everyone.

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/services/startup/atomic_prefs_store.h"
#include "app/utils/local_file_system.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using json::Json;

class PrefsFileModeTest : public testing::AppLoopTest {
 protected:
  PrefsFileModeTest() {
    std::random_device seed;
    folder = fs::temp_directory_path() / ("korvel_prefs_mode_" + std::to_string(seed()) + "_" + std::to_string(seed()));
    fs::create_directories(folder);
    // With no umask a file made with the default mode would show as 0666.
    previousUmask = ::umask(0);
  }
  ~PrefsFileModeTest() override {
    ::umask(previousUmask);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  std::shared_ptr<AtomicPrefsStore> makeStore() {
    const std::string where = folder.string();
    return std::make_shared<AtomicPrefsStore>(
        AtomicPrefsStore::Options{std::make_shared<LocalFileSystem>(), [where] { return where; }, 77});
  }
  static fs::perms modeOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }
  static void writeReadable(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  }

  fs::path folder;
  mode_t previousUmask = 0;
};

TEST_F(PrefsFileModeTest, EveryFileOfThePreferencesIsTheUsersAloneAfterAWrite) {
  struct Case {
    const char* name;
    std::optional<std::string> olderMain;  // left 0644 by an older build
    std::optional<std::string> olderBackup;
  };
  const std::string held = R"({"setting.invite":"pending-token"})";
  const Case cases[] = {
      {"a fresh folder", std::nullopt, std::nullopt},
      // The backup moves aside as ".bak.prev" before the new one is written.
      {"files of an older build", held, held},
      // The unreadable file moves aside as a ".corrupt-" copy and the backup is restored.
      {"an unreadable file of an older build", "{not json", held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (c.olderMain) writeReadable(folder / "preferences.json", *c.olderMain);
    if (c.olderBackup) writeReadable(folder / "preferences.json.bak", *c.olderBackup);
    auto store = makeStore();
    ASSERT_TRUE(await(store->setValue("setting.invite", Json("next-token"))));

    EXPECT_TRUE(fs::exists(folder / "preferences.json.bak"));
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(modeOf(entry.path()), kOwnerOnly) << entry.path();
      EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary is left: " << entry.path();
    }
  }
}

}  // namespace
}  // namespace korvel::app
