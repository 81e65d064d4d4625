// The desktop's registration of "korvelvpn:" links: the entry names the scheme handler and
// starts the program with the link as one argument whatever its path holds; it goes where
// the user's desktop entries live, readable by everyone, and a rewrite of the same entry
// leaves the file alone. The entry is activatable through the session bus, whose service file
// names the program under the entry's name.

#include "platform/plugins/app_links/desktop_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace korvel::plugins {
namespace {

// Returns the value of the first line that starts with `key=`, or an empty string when there is
// none. The newline in the prefix keeps a key from matching in the middle of a line, and also
// means that the text's very first line is never found.
std::string lineOf(const std::string& entry, const std::string& key) {
  const std::string prefix = "\n" + key + "=";
  const auto at = entry.find(prefix);
  if (at == std::string::npos) return {};
  // The search starts one past the match, since the match itself begins with a newline. If no
  // newline follows, the oversized count makes substr return the rest of the text.
  const auto end = entry.find('\n', at + 1);
  return entry.substr(at + prefix.size(), end - at - prefix.size());
}

// The blank in the path forces the quotes, and "%u" stands outside them so that the link arrives
// as an argument of its own.
TEST(DesktopEntry, NamesTheSchemeHandlerAndStartsTheProgramWithTheLink) {
  const std::optional<std::string> entry = desktopEntryText("/opt/korvel vpn/korvel_vpn");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->starts_with("[Desktop Entry]\n"));
  EXPECT_EQ(lineOf(*entry, "Type"), "Application");
  EXPECT_EQ(lineOf(*entry, "MimeType"), "x-scheme-handler/korvelvpn;");
  EXPECT_EQ(lineOf(*entry, "Exec"), "\"/opt/korvel vpn/korvel_vpn\" %u");
  EXPECT_EQ(lineOf(*entry, "Name"), "KorvelVPN");
  EXPECT_EQ(lineOf(*entry, "DBusActivatable"), "true");
  EXPECT_EQ(std::string(kDesktopEntryName), std::string(kApplicationBusName) + ".desktop")
      << "an activatable entry is named for its bus name";
}

// The service file's Exec uses single quotes, and backslashes are then doubled for the file. For
// /a/it's/x the inner quote first becomes '\'' (close, escaped quote, reopen), and doubling gives
// '/a/it'\\''s/x'. Inside single quotes "$", backquotes, double quotes and "%u" stay as they are,
// so the third case changes only its backslash.
TEST(BusService, NamesTheProgramUnderTheEntrysBusNameAsOneArgument) {
  struct Case {
    std::string path;
    std::optional<std::string> exec;
  } cases[] = {
      {"/opt/korvel vpn/korvel_vpn", "'/opt/korvel vpn/korvel_vpn'"},
      {"/a/it's/x", "'/a/it'\\\\''s/x'"},
      {"/a/$HOME/`id`/\\\"x\"%u", "'/a/$HOME/`id`/\\\\\"x\"%u'"},
      {"relative/korvel_vpn", std::nullopt},
      {"", std::nullopt},
      {"/a/b\nExec=/bin/evil", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> service = busServiceText(c.path);
    // ASSERT rather than EXPECT: past this line a present service implies a present expected Exec,
    // so *c.exec below is valid.
    ASSERT_EQ(service.has_value(), c.exec.has_value()) << c.path;
    if (!service) continue;
    EXPECT_TRUE(service->starts_with("[D-BUS Service]\n")) << c.path;
    EXPECT_EQ(lineOf(*service, "Name"), "app.korvelvpn");
    EXPECT_EQ(lineOf(*service, "Exec"), *c.exec) << c.path;
  }
}

// The entry's Exec is escaped twice: once inside the double quotes and once more for the file's
// string value. A "$" thus becomes \$ and then \\$, and the single backslash in /a/b\c grows to
// two and then four. A percent sign is doubled instead, so that a path holding "%u" is not
// replaced by the link.
TEST(DesktopEntry, QuotesWhatTheExecRulesReserveAndRefusesWhatCannotStand) {
  struct Case {
    std::string path;
    std::optional<std::string> exec;
  } cases[] = {
      {"/a/$HOME/x", "\"/a/\\\\$HOME/x\" %u"},
      {"/a/\"q\"/x", "\"/a/\\\\\"q\\\\\"/x\" %u"},
      {"/a/`id`/x", "\"/a/\\\\`id\\\\`/x\" %u"},
      {"/a/b\\c", "\"/a/b\\\\\\\\c\" %u"},
      {"/a/%u", "\"/a/%%u\" %u"},
      {"relative/korvel_vpn", std::nullopt},
      {"", std::nullopt},
      {"/a/b\nExec=/bin/evil", std::nullopt},
      {std::string("/a/b\0c", 6), std::nullopt},
  };
  // A newline in the path would end the Exec line and begin a second one, so no entry is made. The
  // last case passes its length, 6, because a plain literal would stop at the NUL and leave the
  // valid path /a/b.
  for (const Case& c : cases) {
    const std::optional<std::string> entry = desktopEntryText(c.path);
    EXPECT_EQ(entry.has_value(), c.exec.has_value()) << c.path;
    if (entry && c.exec) {
      EXPECT_EQ(lineOf(*entry, "Exec"), *c.exec) << c.path;
    }
  }
}

TEST(DesktopEntry, LivesInTheUsersApplicationsFolder) {
  std::map<std::string, std::string> env;
  // Captures the map by reference, so each change to it below is seen by the next call.
  auto lookup = [&env](const char* name) -> std::optional<std::string> {
    const auto it = env.find(name);
    return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  EXPECT_EQ(applicationsDir(lookup), std::nullopt);
  env["HOME"] = "/home/u";
  EXPECT_EQ(applicationsDir(lookup), std::filesystem::path("/home/u/.local/share/applications"));
  env["XDG_DATA_HOME"] = "relative";
  EXPECT_EQ(applicationsDir(lookup), std::filesystem::path("/home/u/.local/share/applications")) << "a relative one is ignored";
  EXPECT_EQ(busServicesDir(lookup), std::filesystem::path("/home/u/.local/share/dbus-1/services"));
  env["XDG_DATA_HOME"] = "/data";
  EXPECT_EQ(applicationsDir(lookup), std::filesystem::path("/data/applications"));
  EXPECT_EQ(busServicesDir(lookup), std::filesystem::path("/data/dbus-1/services"));
  env.clear();
  EXPECT_EQ(busServicesDir(lookup), std::nullopt);
}

TEST(DesktopEntry, IsWrittenReadableByEveryoneAndLeftAloneWhenUnchanged) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("korvel-desktop-entry-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())) /
                                       "applications";
  // Clears what an earlier run may have left, and leaves the folder missing so that the install
  // has to create it.
  std::filesystem::remove_all(folder.parent_path());
  // An error_code converts to true when it holds an error, so ASSERT_FALSE demands success here
  // and below.
  ASSERT_FALSE(installDesktopEntry(folder, "/opt/korvel/korvel_vpn"));
  const std::filesystem::path file = folder / kDesktopEntryName;
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, *desktopEntryText("/opt/korvel/korvel_vpn"));
  using std::filesystem::perms;
  // The mask keeps only the nine read, write and execute bits; together the expected ones make
  // 0644.
  EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all,
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);

  const auto written = std::filesystem::last_write_time(file);
  // Moving the time back an hour makes any rewrite visible, even if it would fall within the same
  // clock tick as the first write.
  std::filesystem::last_write_time(file, written - std::chrono::hours(1));
  ASSERT_FALSE(installDesktopEntry(folder, "/opt/korvel/korvel_vpn"));
  EXPECT_EQ(std::filesystem::last_write_time(file), written - std::chrono::hours(1)) << "unchanged: not rewritten";
  // Another program path changes the Exec line, so this time the file has to be replaced and loses
  // the set time.
  ASSERT_FALSE(installDesktopEntry(folder, "/usr/bin/korvel_vpn"));
  EXPECT_NE(std::filesystem::last_write_time(file), written - std::chrono::hours(1));
  EXPECT_EQ(installDesktopEntry(folder, "korvel_vpn"), std::make_error_code(std::errc::invalid_argument));

  // This folder does not exist yet either; it lies under the same parent, so the final remove_all
  // takes it too.
  const std::filesystem::path services = folder.parent_path() / "dbus-1" / "services";
  ASSERT_FALSE(installBusService(services, "/opt/korvel/korvel_vpn"));
  std::ifstream serviceIn(services / kBusServiceName);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(serviceIn), std::istreambuf_iterator<char>()),
            *busServiceText("/opt/korvel/korvel_vpn"));
  EXPECT_EQ(std::filesystem::status(services / kBusServiceName).permissions() & perms::all,
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
  EXPECT_EQ(installBusService(services, "korvel_vpn"), std::make_error_code(std::errc::invalid_argument));
  std::filesystem::remove_all(folder.parent_path());
}

// The entry had another name before it was named for the bus name: writing the new one takes
// the old one away when it starts this program, and leaves anyone else's alone.
TEST(DesktopEntry, TakesAwayTheFormerlyNamedEntryOnlyWhenItStartsThisProgram) {
  const std::string former =
      "[Desktop Entry]\nType=Application\nVersion=1.5\nName=KorvelVPN\nComment=VPN client\n"
      "Exec=\"/opt/korvel vpn/korvel_vpn\" %u\nIcon=korvelvpn\nTerminal=false\nCategories=Network;\n"
      "MimeType=x-scheme-handler/korvelvpn;\nStartupNotify=true\n";
  struct Case {
    const char* what;
    std::string text;
    bool removed;
  } cases[] = {
      {"written by this program", former, true},
      {"edited, same program", "[Desktop Entry]\nName=My VPN\nExec=\"/opt/korvel vpn/korvel_vpn\" %u\n", true},
      {"another program", "[Desktop Entry]\nName=KorvelVPN\nExec=\"/usr/bin/korvel_vpn\" %u\n", false},
      {"another program with our path as an argument",
       "[Desktop Entry]\nExec=/usr/bin/env \"/opt/korvel vpn/korvel_vpn\" %u\n", false},
      {"ours only in another group",
       "[Desktop Entry]\nExec=/usr/bin/other %u\n[Desktop Action x]\nExec=\"/opt/korvel vpn/korvel_vpn\" %u\n", false},
  };
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("korvel-former-entry-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())) /
                                       "applications";
  // Only the command in the [Desktop Entry] group decides. An edited name does not save an entry
  // that starts this program, while our path as an argument of /usr/bin/env, or in an action's
  // group, does not condemn one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty tree, so the new entry found below cannot be left over from
    // the case before.
    std::filesystem::remove_all(folder.parent_path());
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the install reads it.
    std::ofstream(folder / "korvelvpn.desktop") << c.text;
    ASSERT_FALSE(installDesktopEntry(folder, "/opt/korvel vpn/korvel_vpn"));
    EXPECT_TRUE(std::filesystem::exists(folder / kDesktopEntryName));
    EXPECT_EQ(std::filesystem::exists(folder / "korvelvpn.desktop"), !c.removed);
  }
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace korvel::plugins
