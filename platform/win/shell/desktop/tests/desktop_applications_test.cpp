/*
 * Checks the path from session variables to the list of applications: the base folders and locale,
 * the icon theme setting, the parsing of Exec and localised keys, then whole listings and the
 * program search. The first tests feed plain values or texts to the parsers, while those that need
 * files build a DesktopTree and read it through a session made from its variables. Listings are
 * compared in full and in order, so an entry wrongly shown fails as surely as one that is missing.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "platform/win/shell/desktop/desktop_applications.h"
#include "platform/win/shell/desktop/desktop_entry.h"
#include "platform/win/shell/desktop/tests/desktop_tree.h"

namespace korvel::platform::win {
namespace {

using testing::DesktopTree;
using testing::desktopEntry;

// The relative case packs several rules into "rel:/opt/share/::/srv": "rel" and the empty element
// are dropped, and "/opt/share/" loses its trailing slash.
TEST(DesktopSessionTest, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::vector<std::string> dataFolders;
    std::string configHome;
  };
  const std::vector<Case> cases = {
      {"defaults", {{"HOME", "/home/ada"}}, {"/home/ada/.local/share", "/usr/local/share", "/usr/share"}, "/home/ada/.config"},
      {"empty values are unset",
       {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}, {"XDG_CONFIG_HOME", ""}},
       {"/home/ada/.local/share", "/usr/local/share", "/usr/share"},
       "/home/ada/.config"},
      {"relative folders are ignored",
       {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "rel/data"}, {"XDG_DATA_DIRS", "rel:/opt/share/::/srv"}},
       {"/home/ada/.local/share", "/opt/share", "/srv"},
       "/home/ada/.config"},
      {"set folders",
       {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/d"}, {"XDG_DATA_DIRS", "/a:/b"}, {"XDG_CONFIG_HOME", "/c"}},
       {"/d", "/a", "/b"},
       "/c"},
  };
  for (const Case& c : cases) {
    const DesktopSession session = DesktopSession::fromVariables(lookupIn(c.variables));
    EXPECT_EQ(session.dataFolders, c.dataFolders) << c.name;
    EXPECT_EQ(session.configHome, c.configHome) << c.name;
  }
  // An empty LC_ALL counts as unset, so LC_MESSAGES is next and wins over LANG.
  const DesktopSession locale = DesktopSession::fromVariables(
      lookupIn({{"LC_ALL", ""}, {"LC_MESSAGES", "de_AT.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}));
  EXPECT_EQ(locale.locale, "de_AT.UTF-8");
}

// tree.session() builds a new session each time, so each expectation sees the files written just
// before it. kdeglobals is still there at the last step, which shows that the GTK setting takes
// precedence; it also has spaces around its "=".
TEST(DesktopSessionTest, TheIconThemeComesFromTheDesktopSettings) {
  DesktopTree tree;
  EXPECT_EQ(tree.session().iconTheme, "");
  tree.write("config/kdeglobals", "[Icons]\nTheme=Breeze\n");
  EXPECT_EQ(tree.session().iconTheme, "Breeze");
  tree.write("config/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name = Adwaita\n");
  EXPECT_EQ(tree.session().iconTheme, "Adwaita");
}

// Two layers of escapes are undone in turn, on top of those of C++. In the text, "\s" turns into a
// space before the arguments are split, so it stays inside quotes but separates words without
// them. The doubled backslash before a quote first becomes a single one, which then escapes the
// quote within the quoted argument.
TEST(DesktopEntryTest, ExecArguments) {
  struct Case {
    const char* exec;
    std::optional<std::vector<std::string>> arguments;
  };
  const std::vector<Case> cases = {
      {"editor %U", std::vector<std::string>{"editor"}},
      {"editor --new-window %f", std::vector<std::string>{"editor", "--new-window"}},
      {"\"/opt/My Tool/tool\" --flag %F", std::vector<std::string>{"/opt/My Tool/tool", "--flag"}},
      {"\"/opt/My\\sTool/tool\"", std::vector<std::string>{"/opt/My Tool/tool"}},
      {"/opt/My\\sTool/tool", std::vector<std::string>{"/opt/My", "Tool/tool"}},
      {"\"/opt/a\\\\\"b\\\\\"/tool\"", std::vector<std::string>{"/opt/a\"b\"/tool"}},
      {"tool --percent=100%%", std::vector<std::string>{"tool", "--percent=100%"}},
      {"tool --icon=%i --file=%f", std::vector<std::string>{"tool", "--icon=", "--file="}},
      {"\"/opt/unterminated", std::nullopt},
      {"%U", std::nullopt},
      {"", std::nullopt},
  };
  // A field code standing alone vanishes as an argument, while one inside an argument leaves the
  // rest: "--icon=%i" gives "--icon=". An Exec with nothing left, like "%U", has no arguments at
  // all and gives none.
  for (const Case& c : cases) EXPECT_EQ(execArguments(c.exec), c.arguments) << c.exec;
}

// "sr_RS.UTF-8@latin" has no exact key and takes "sr@latin" before "sr". "pt_PT" must not borrow
// from "pt_BR", so it falls back to the plain Name.
TEST(DesktopEntryTest, LocalisedValuesPreferTheMostSpecificKey) {
  // The second plain Name and the one in [Other] are traps: the first value of a repeated key
  // stands, and other groups do not count.
  const KeyFile file = parseKeyFile(
      "# comment\n[Desktop Entry]\nName=Editor\nName[sr]=Uredjivac\nName[sr@latin]=Urednik\n"
      "Name[pt_BR]=Editor BR\nName[de]=Bearbeiter\\sPlus\nName=Second\n[Other]\nName=Elsewhere\n");
  struct Case {
    const char* locale;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{{"", "Editor"},
                                         {"C", "Editor"},
                                         {"de_DE.UTF-8", "Bearbeiter Plus"},
                                         {"pt_BR.UTF-8", "Editor BR"},
                                         {"pt_PT", "Editor"},
                                         {"sr_RS.UTF-8@latin", "Urednik"},
                                         {"sr_RS", "Uredjivac"}}) {
    EXPECT_EQ(localizedValue(file, "Desktop Entry", "Name", c.locale), std::optional<std::string>(c.name)) << c.locale;
  }
  // A key that is absent in all its forms gives none, not an empty text.
  EXPECT_EQ(localizedValue(file, "Desktop Entry", "Comment", "de"), std::nullopt);
}

// GoogleTest makes a new fixture object for each test, so each one starts with an empty tree.
class DesktopApplicationsTest : public ::testing::Test {
 protected:
  // Holds just the fields the tests compare. The stream operator lets a failed comparison print
  // readable entries.
  struct Listed {
    std::string id;
    std::string program;
    std::string label;
    std::string icon;
    friend bool operator==(const Listed&, const Listed&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Listed& l) {
      return out << l.id << " " << l.program << " " << l.label << " " << l.icon;
    }
  };
  // `extra` replaces the tree's own variables; without it the locale is "C" and no desktop name is
  // set by the tree.
  std::vector<Listed> list(std::map<std::string, std::string> extra = {}) {
    std::vector<Listed> out;
    for (const DesktopApplication& app : listDesktopApplications(tree.session(std::move(extra)))) {
      out.push_back({app.id, app.program, app.label, app.icon});
    }
    return out;
  }
  DesktopTree tree;
};

// Most entries to be left out run "viewer", which exists and is executable, so that what excludes
// them is the one property they are written to show.
TEST_F(DesktopApplicationsTest, ListsWhatTheMenusShow) {
  const std::string editor = tree.program("bin/editor");
  const std::string viewer = tree.program("bin/viewer");
  const std::string wrapped = tree.program("bin/wrapped");
  const std::string spaced = tree.program("opt/My Tool/tool");
  // Lies in the PATH folder without the execute permission, so finding the name must not be enough
  // for noexec.desktop.
  tree.write("bin/not-executable", "data");
  // The user's folder first; its Hidden entry removes the system's entry of the same id.
  tree.write("data/applications/editor.desktop",
             desktopEntry("Editor", "editor %U", "Name[de]=Bearbeiter\nIcon=accessories-editor\n"));
  tree.write("data/applications/viewer.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
  tree.write("sys1/applications/viewer.desktop", desktopEntry("Viewer", "viewer"));
  // The same id in two system folders: the first folder's.
  tree.write("sys1/applications/wrapped.desktop", desktopEntry("Wrapped", "env LANG=C GDK_SCALE=2 wrapped --x"));
  // Carries another label, so the listing would show it if the later folder won.
  tree.write("sys2/applications/wrapped.desktop", desktopEntry("Wrapped later", "wrapped"));
  // A subfolder's entry: its id takes the folder.
  tree.write("sys2/applications/vendor/tool.desktop",
             desktopEntry("Tool", "\"" + spaced + "\" --open %f", "Icon=" + tree.path("tool.png") + "\n"));
  // Left out.
  tree.write("sys2/applications/nodisplay.desktop", desktopEntry("Hidden helper", "viewer", "NoDisplay=true\n"));
  tree.write("sys2/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x.test\n");
  tree.write("sys2/applications/missing.desktop", desktopEntry("Missing", "not-installed"));
  tree.write("sys2/applications/noexec.desktop", desktopEntry("No exec", "not-executable"));
  // Its program does exist below the tree's root, but an Exec path with a slash that is not
  // absolute is not resolved.
  tree.write("sys2/applications/relative.desktop", desktopEntry("Relative", "bin/editor"));
  tree.write("sys2/applications/tryexec.desktop", desktopEntry("Try", "viewer", "TryExec=absent-program\n"));
  tree.write("sys2/applications/kde-only.desktop", desktopEntry("Kde", "viewer", "OnlyShowIn=KDE;\n"));
  tree.write("sys2/applications/not-gnome.desktop", desktopEntry("Not gnome", "viewer", "NotShowIn=GNOME;XFCE;\n"));
  tree.write("sys2/applications/no-name.desktop", "[Desktop Entry]\nType=Application\nExec=viewer\n");
  tree.write("sys2/applications/unterminated.desktop", desktopEntry("Broken", "\"viewer"));
  tree.write("sys2/applications/readme.txt", desktopEntry("Not an entry", "viewer"));
  // The padding alone is as long as the limit, so the file exceeds it by the length of the entry.
  // It is made of "#", a comment, which leaves the size as the only reason to refuse the file.
  tree.write("sys2/applications/huge.desktop",
             desktopEntry("Huge", "viewer") + std::string(kDesktopEntryMaxBytes, '#'));

  // The order follows the data folders: the user's, then sys1, then sys2.
  const std::vector<Listed> expected = {
      {"editor.desktop", editor, "Bearbeiter", "accessories-editor"},
      {"wrapped.desktop", wrapped, "Wrapped", ""},
      {"vendor-tool.desktop", spaced, "Tool", tree.path("tool.png")},
  };
  // The desktop variable is a list split at colons: GNOME as its second name is enough to hide
  // not-gnome.desktop, and nothing in it matches OnlyShowIn=KDE. The German locale picks the label
  // "Bearbeiter".
  EXPECT_EQ(list({{"LANG", "de_DE.UTF-8"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}), expected);

  // On KDE the KDE-only entry shows, and so does the one hidden from GNOME only.
  std::vector<Listed> onKde = list({{"XDG_CURRENT_DESKTOP", "KDE"}});
  // The three entries from before plus two. ASSERT stops the test here on a wrong count, since the
  // indexes below would otherwise reach past the end.
  ASSERT_EQ(onKde.size(), 5u);
  // Both come from sys2, where entries are expected in name order, so they stand after editor and
  // wrapped and before vendor-tool.
  EXPECT_EQ(onKde[2], (Listed{"kde-only.desktop", viewer, "Kde", ""}));
  EXPECT_EQ(onKde[3], (Listed{"not-gnome.desktop", viewer, "Not gnome", ""}));
}

// "tool" is in both folders and "other" only in the second, which tells the first match apart from
// a search that stops at the first folder.
TEST_F(DesktopApplicationsTest, ProgramsAreFoundThroughTheSearchPathInOrder) {
  const std::string first = tree.program("bin/tool");
  const std::string second = tree.program("more/tool");
  const std::string only = tree.program("more/other");
  const std::vector<std::string> path = {"relative/bin", tree.path("bin"), tree.path("more")};
  EXPECT_EQ(resolveProgram("tool", path), first);
  EXPECT_EQ(resolveProgram("other", path), only);
  // An absolute path is taken as it is, even though the search would find the other "tool" first.
  EXPECT_EQ(resolveProgram(second, path), second);
  EXPECT_EQ(resolveProgram("absent", path), std::nullopt);
  // The file exists under the tree, but a name with a slash is not joined to the search folders.
  EXPECT_EQ(resolveProgram("more/other", path), std::nullopt);
  // A folder can carry the execute permission too, so being a regular file has to count as well.
  EXPECT_EQ(resolveProgram(tree.path("more"), path), std::nullopt);
}

}  // namespace
}  // namespace korvel::platform::win
