#include "platform/win/shell/desktop/desktop_entry.h"

#include <filesystem>
#include <system_error>

#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/files/bounded_read.h"

namespace korvel::platform::win {

namespace {

// The locale's candidates for a localised key, most specific first.
std::vector<std::string> localeCandidates(const std::string& locale) {
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::string lang;
  std::string country;
  std::string modifier;
  std::size_t i = 0;
  while (i < locale.size() && locale[i] != '_' && locale[i] != '.' && locale[i] != '@') lang += locale[i++];
  if (i < locale.size() && locale[i] == '_') {
    ++i;
    while (i < locale.size() && locale[i] != '.' && locale[i] != '@') country += locale[i++];
  }
  while (i < locale.size() && locale[i] != '@') ++i;  // the encoding is not part of the match
  if (i < locale.size()) modifier = locale.substr(i + 1);
  if (lang.empty()) return {};
  std::vector<std::string> out;
  if (!country.empty() && !modifier.empty()) out.push_back(lang + "_" + country + "@" + modifier);
  if (!country.empty()) out.push_back(lang + "_" + country);
  if (!modifier.empty()) out.push_back(lang + "@" + modifier);
  out.push_back(lang);
  return out;
}

// A field code of the Exec key ("%f" ...) or "%%".
bool isFieldCodeLetter(char c) {
  switch (c) {
    case 'f': case 'F': case 'u': case 'U': case 'd': case 'D': case 'n': case 'N':
    case 'i': case 'c': case 'k': case 'v': case 'm':
      return true;
    default:
      return false;
  }
}

// One argument with its field codes removed; none when the argument was only field codes.
std::optional<std::string> withoutFieldCodes(const std::string& argument) {
  std::string out;
  bool hadCode = false;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] == '%' && i + 1 < argument.size()) {
      if (argument[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (isFieldCodeLetter(argument[i + 1])) {
        hadCode = true;
        ++i;
        continue;
      }
    }
    out += argument[i];
  }
  if (hadCode && out.empty()) return std::nullopt;
  return out;
}

}  // namespace

const std::string* KeyFile::value(const std::string& group, const std::string& key) const {
  auto g = groups.find(group);
  if (g == groups.end()) return nullptr;
  auto v = g->second.find(key);
  return v == g->second.end() ? nullptr : &v->second;
}

bool KeyFile::boolean(const std::string& group, const std::string& key) const {
  const std::string* raw = value(group, key);
  return raw != nullptr && text::trim(*raw) == "true";
}

KeyFile parseKeyFile(std::string_view text) {
  KeyFile file;
  std::map<std::string, std::string>* group = nullptr;
  for (std::string_view line : text::split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = text::trimSpacesAndTabs(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (trimmed.front() == '[') {
      const std::size_t close = trimmed.find(']');
      group = close == std::string_view::npos ? nullptr
                                              : &file.groups[std::string(trimmed.substr(1, close - 1))];
      continue;
    }
    const std::size_t equals = trimmed.find('=');
    if (group == nullptr || equals == std::string_view::npos) continue;
    const std::string key(text::trimSpacesAndTabs(trimmed.substr(0, equals)));
    if (key.empty()) continue;
    group->emplace(key, std::string(text::trimSpacesAndTabs(trimmed.substr(equals + 1))));
  }
  return file;
}

KeyFile readKeyFile(const std::string& path, std::size_t maxBytes) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return {};
  const files::BoundedRead read = files::readFileBounded(target, maxBytes);
  if (read.status != files::BoundedReadStatus::ok) return {};
  return parseKeyFile(read.bytes);
}

std::string unescapeDesktopString(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    switch (raw[i + 1]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += raw[i + 1]; break;
    }
    ++i;
  }
  return out;
}

std::optional<std::string> localizedValue(const KeyFile& file, const std::string& group, const std::string& key,
                                          const std::string& locale) {
  for (const std::string& candidate : localeCandidates(locale)) {
    if (const std::string* value = file.value(group, key + "[" + candidate + "]")) return unescapeDesktopString(*value);
  }
  if (const std::string* value = file.value(group, key)) return unescapeDesktopString(*value);
  return std::nullopt;
}

std::vector<std::string> listValue(std::string_view raw) {
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == ';') {
      current += ';';
      ++i;
    } else if (raw[i] == ';') {
      if (!current.empty()) out.push_back(unescapeDesktopString(current));
      current.clear();
    } else {
      current += raw[i];
    }
  }
  if (!current.empty()) out.push_back(unescapeDesktopString(current));
  return out;
}

std::optional<std::vector<std::string>> execArguments(std::string_view raw) {
  const std::string command = unescapeDesktopString(raw);
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quoted) {
      if (c == '\\' && i + 1 < command.size() &&
          (command[i + 1] == '"' || command[i + 1] == '`' || command[i + 1] == '$' || command[i + 1] == '\\')) {
        word += command[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"') {
      quoted = true;
    } else {
      word += c;
    }
  }
  if (quoted) return std::nullopt;
  if (inWord) words.push_back(std::move(word));
  std::vector<std::string> arguments;
  for (const std::string& w : words) {
    if (std::optional<std::string> argument = withoutFieldCodes(w)) arguments.push_back(std::move(*argument));
  }
  if (arguments.empty() || arguments.front().empty()) return std::nullopt;
  return arguments;
}

std::string escapeDesktopString(std::string_view text) {
  std::string raw;
  for (const char c : text) {
    switch (c) {
      case '\\': raw += "\\\\"; break;
      case '\n': raw += "\\n"; break;
      case '\t': raw += "\\t"; break;
      case '\r': raw += "\\r"; break;
      default: raw += c;
    }
  }
  return raw;
}

std::string execValue(const std::vector<std::string>& arguments) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string command;
  for (const std::string& argument : arguments) {
    if (!command.empty()) command += ' ';
    const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    if (quote) command += '"';
    for (const char c : argument) {
      if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) command += '\\';
      if (c == '%') command += '%';
      command += c;
    }
    if (quote) command += '"';
  }
  return escapeDesktopString(command);
}

}  // namespace korvel::platform::win
