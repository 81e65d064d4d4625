#pragma once

// A desktop session's folders in a folder of their own for one test: the user's data folder
// (XDG_DATA_HOME), two system data folders (XDG_DATA_DIRS), the configuration folder, a home
// and a program folder (PATH), with the variables that name them. Removed when the test ends.
//
//   DesktopTree tree;
//   tree.program("bin/editor");
//   tree.write("data/applications/editor.desktop", "[Desktop Entry]\nType=Application\n...");
//   auto shell = makeLinuxShellPort(tree.variables());

#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/win/pipe/tests/scratch_folder.h"
#include "platform/win/shell/desktop/desktop_session.h"

namespace korvel::platform::win::testing {

class DesktopTree {
 public:
  DesktopTree() {
    for (const char* folder : {"home", "data", "sys1", "sys2", "config", "bin"}) {
      std::filesystem::create_directories(path(folder));
    }
  }

  std::string root() const { return _folder.path().string(); }
  std::string path(const std::string& relative) const { return root() + "/" + relative; }

  // A file with the text (folders made as needed); its absolute path.
  std::string write(const std::string& relative, const std::string& text) const {
    const std::string file = path(relative);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // An executable file; its absolute path.
  std::string program(const std::string& relative) const {
    const std::string file = write(relative, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
  }
  // A PNG of the size in one colour; its absolute path.
  std::string png(const std::string& relative, int width, int height, QColor color = QColor(0x20, 0x60, 0xA0)) const {
    const std::string file = path(relative);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    image.save(QString::fromStdString(file), "PNG");
    return file;
  }
  // A square SVG of one colour; its absolute path.
  std::string svg(const std::string& relative) const {
    return write(relative,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
                 "<rect width=\"16\" height=\"16\" fill=\"#c03030\"/></svg>");
  }

  // The session's variables, with `extra` added or replacing them.
  std::map<std::string, std::string> variableMap(std::map<std::string, std::string> extra = {}) const {
    std::map<std::string, std::string> variables{{"HOME", path("home")},
                                                 {"XDG_DATA_HOME", path("data")},
                                                 {"XDG_DATA_DIRS", path("sys1") + ":" + path("sys2")},
                                                 {"XDG_CONFIG_HOME", path("config")},
                                                 {"PATH", path("bin")},
                                                 {"LANG", "C"}};
    for (auto& [name, value] : extra) variables[name] = value;
    return variables;
  }
  DesktopVariable variables(std::map<std::string, std::string> extra = {}) const {
    return lookupIn(variableMap(std::move(extra)));
  }
  DesktopSession session(std::map<std::string, std::string> extra = {}) const {
    return DesktopSession::fromVariables(variables(std::move(extra)));
  }

 private:
  ScratchFolder _folder;
};

// An application entry's text.
inline std::string desktopEntry(const std::string& name, const std::string& exec, const std::string& more = "") {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more;
}

}  // namespace korvel::platform::win::testing
