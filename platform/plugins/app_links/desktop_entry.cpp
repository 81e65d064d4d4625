#include "platform/plugins/app_links/desktop_entry.h"

#include <fstream>
#include <iterator>

#include "lib/files/bounded_read.h"
#include "lib/files/durable_replace.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::plugins {

namespace {

// An argument of the Exec key: in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash and '%' written twice (it would start a field code); then, as every string
// value, each backslash written twice.
std::string execArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value.push_back('\\');
    value.push_back(c);
  }
  return value;
}

// An argument of a bus service's Exec key, which the bus splits as a shell would: in single
// quotes, each quote closing, escaped and reopening ('\''); then, as every value of the
// service file, each backslash written twice.
std::string busExecArgument(std::string_view argument) {
  std::string quoted = "'";
  for (const char c : argument) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value.push_back('\\');
    value.push_back(c);
  }
  return value;
}

bool usableProgramPath(std::string_view programPath) {
  if (programPath.empty() || programPath[0] != '/') return false;
  for (const char c : programPath) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::optional<std::filesystem::path> absoluteDir(const std::optional<std::string>& text) {
  if (!text || text->empty() || (*text)[0] != '/') return std::nullopt;
  return std::filesystem::path(*text);
}

std::optional<std::filesystem::path> dataDir(const std::function<std::optional<std::string>(const char*)>& environment) {
  if (std::optional<std::filesystem::path> data = absoluteDir(environment("XDG_DATA_HOME"))) return *data;
  if (std::optional<std::filesystem::path> home = absoluteDir(environment("HOME"))) return *home / ".local" / "share";
  return std::nullopt;
}

// Writes `text` as folder/name (the folder made when missing) by a durable replace, 0644; a
// file that already holds it is left as it is.
std::error_code installSmallFile(const std::filesystem::path& folder, std::string_view name, const std::string& text) {
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) return failed;
  const std::filesystem::path target = folder / name;
  // Ours and small: anything larger is simply replaced.
  if (std::filesystem::is_regular_file(target, failed) && std::filesystem::file_size(target, failed) <= 64 * 1024 && !failed) {
    std::ifstream current(target, std::ios::binary);
    if (current) {
      const std::string existing{std::istreambuf_iterator<char>(current), std::istreambuf_iterator<char>()};
      if (existing == text) return {};
    }
  }
  using std::filesystem::perms;
  return files::replaceFile(target, text,
                            {.mode = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read});
}

// The entry's name before it was named for the bus name.
constexpr std::string_view kFormerDesktopEntryName = "korvelvpn.desktop";
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

// Whether the Exec key of the entry's main group starts the program at `programPath`, written
// as this program writes it: the quoted path, then the end or the next argument.
bool startsProgram(std::string_view entry, std::string_view programPath) {
  const std::string program = execArgument(programPath);
  bool mainGroup = false;
  for (std::string_view line : text::split(entry, '\n')) {
    line = text::trim(line);
    if (line.starts_with('[')) {
      mainGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!mainGroup || equals == std::string_view::npos || text::trim(line.substr(0, equals)) != "Exec") continue;
    const std::string_view exec = text::trim(line.substr(equals + 1));
    return exec.starts_with(program) && (exec.size() == program.size() || exec[program.size()] == ' ');
  }
  return false;
}

// Takes away the entry under its former name when it starts this program; anyone else's, or
// one that cannot be read, stays.
void removeFormerEntry(const std::filesystem::path& folder, std::string_view programPath) {
  const std::filesystem::path former = folder / kFormerDesktopEntryName;
  const files::BoundedRead read = files::readFileBounded(former, kMaxEntryBytes);
  if (read.status != files::BoundedReadStatus::ok || !startsProgram(read.bytes, programPath)) return;
  std::error_code ignored;
  std::filesystem::remove(former, ignored);
}

}  // namespace

std::optional<std::string> desktopEntryText(std::string_view programPath) {
  if (!usableProgramPath(programPath)) return std::nullopt;
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.5\n";
  text += "Name=KorvelVPN\n";
  text += "Comment=VPN client\n";
  text += "Exec=" + execArgument(programPath) + " %u\n";
  text += "Icon=korvelvpn\n";
  text += "Terminal=false\n";
  text += "Categories=Network;\n";
  text += "MimeType=" + std::string(kLinkSchemeMimeType) + ";\n";
  text += "StartupNotify=true\n";
  text += "DBusActivatable=true\n";
  return text;
}

std::optional<std::string> busServiceText(std::string_view programPath) {
  if (!usableProgramPath(programPath)) return std::nullopt;
  std::string text;
  text += "[D-BUS Service]\n";
  text += "Name=" + std::string(kApplicationBusName) + "\n";
  text += "Exec=" + busExecArgument(programPath) + "\n";
  return text;
}

std::optional<std::filesystem::path> applicationsDir(const std::function<std::optional<std::string>(const char*)>& environment) {
  if (std::optional<std::filesystem::path> data = dataDir(environment)) return *data / "applications";
  return std::nullopt;
}

std::optional<std::filesystem::path> busServicesDir(const std::function<std::optional<std::string>(const char*)>& environment) {
  if (std::optional<std::filesystem::path> data = dataDir(environment)) return *data / "dbus-1" / "services";
  return std::nullopt;
}

std::error_code installDesktopEntry(const std::filesystem::path& folder, std::string_view programPath) {
  const std::optional<std::string> text = desktopEntryText(programPath);
  if (!text) return std::make_error_code(std::errc::invalid_argument);
  if (const std::error_code failed = installSmallFile(folder, kDesktopEntryName, *text)) return failed;
  removeFormerEntry(folder, programPath);
  return {};
}

std::error_code installBusService(const std::filesystem::path& folder, std::string_view programPath) {
  const std::optional<std::string> text = busServiceText(programPath);
  if (!text) return std::make_error_code(std::errc::invalid_argument);
  return installSmallFile(folder, kBusServiceName, *text);
}

}  // namespace korvel::plugins
