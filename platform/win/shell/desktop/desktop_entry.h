#pragma once

// The desktop's key files (application entries, icon theme indexes, settings files) and the
// value forms of application entries: string escapes, localised keys, lists and the Exec
// command line.
//
//   KeyFile entry = readKeyFile("/usr/share/applications/editor.desktop", kDesktopEntryMaxBytes);
//   std::optional<std::string> name = localizedValue(entry, "Desktop Entry", "Name", "de_DE.UTF-8");
//   std::optional<std::vector<std::string>> argv = execArguments(*entry.value("Desktop Entry", "Exec"));
//
// Nothing here runs a program.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::win {

struct KeyFile {
  // Group name -> key -> raw value (the text after "=", spaces around "=" removed). The first
  // of a key written twice in one group wins; lines before the first group are ignored.
  std::map<std::string, std::map<std::string, std::string>> groups;

  const std::string* value(const std::string& group, const std::string& key) const;
  // "true" is true; anything else, absent included, is false.
  bool boolean(const std::string& group, const std::string& key) const;
};

KeyFile parseKeyFile(std::string_view text);
// The file at path (a link is followed to its target), read with the size bound; an empty
// KeyFile when it is missing, too large or unreadable.
KeyFile readKeyFile(const std::string& path, std::size_t maxBytes);

// The escapes of a string value: \s, \n, \t, \r and \\ (any other backslash stays).
std::string unescapeDesktopString(std::string_view raw);
// The text as a string value: "\\", line breaks, tabs and carriage returns escaped.
std::string escapeDesktopString(std::string_view text);

// The key's value for the locale (lang_COUNTRY.ENCODING@MODIFIER): key[lang_COUNTRY@MODIFIER],
// key[lang_COUNTRY], key[lang@MODIFIER], key[lang], then key itself; unescaped. None when not
// even the plain key is there.
std::optional<std::string> localizedValue(const KeyFile& file, const std::string& group, const std::string& key,
                                          const std::string& locale);

// A list value ("a;b;c;"; "\;" is a semicolon inside an element), unescaped; empty elements
// dropped.
std::vector<std::string> listValue(std::string_view raw);

// The arguments of an Exec value (raw, as in the file): string escapes first, then words split
// at spaces with double-quoted arguments (inside quotes \", \`, \$ and \\ stand for the
// character). Field codes (%f, %U, %i, ...) are dropped, "%%" is "%". None for an
// unterminated quote or an empty command.
std::optional<std::vector<std::string>> execArguments(std::string_view raw);

// The raw Exec value (as written in the file) that execArguments reads back as `arguments`:
// an argument holding a reserved character (blanks, quotes, "\\", "$", "`", shell operators)
// is double-quoted with its escapes, "%" is doubled, and the string escapes come last.
std::string execValue(const std::vector<std::string>& arguments);

}  // namespace korvel::platform::win
