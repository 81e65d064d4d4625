#pragma once

// Path texts that may be Windows paths ("C:\dir\file.exe") or POSIX paths ("/dir/file").

#include <string>
#include <string_view>

namespace korvel::platform::win {

// Everything before the last "\" or "/" (the root itself for "C:\x" -> "C:\", "/x" -> "/");
// empty when the path has no separator.
std::string parentFolder(std::string_view path);
// The text after the last "\" or "/".
std::string fileNamePart(std::string_view path);
// The text lower-cased letter by letter as paths and names are compared: ASCII, Latin-1
// and Cyrillic letters folded (what the C runtime's wide-character mapping folds for these
// scripts); text that is not UTF-8 has its ASCII letters folded only.
std::string lowerPathText(std::string_view text);
// Equal when lower-cased alike.
bool pathTextEqualsIgnoringCase(std::string_view a, std::string_view b);
// A path as Windows tells paths apart, to key a table by: "/" read as "\", lower-cased by
// lowerPathText, trailing separators dropped (a root such as "C:\" keeps its own).
//   pathKey("C:/Users/ÖLAF/") == "c:\users\ölaf"
std::string pathKey(std::string_view path);
// `name` inside `folder`, joined with the separator the folder's path uses ("\" unless it
// has "/" only); a folder that ends in a separator gets no second one.
//   joinPath("C:\\Program Files\\KorvelVPN", "vpn") == "C:\\Program Files\\KorvelVPN\\vpn"
//   joinPath("/opt/korvelvpn", "vpn") == "/opt/korvelvpn/vpn"
std::string joinPath(std::string_view folder, std::string_view name);
// The path without separators at its end, except a root's own ("C:\", "/").
std::string withoutTrailingSeparators(std::string_view path);
// The file name without its last extension ("a.b.lnk" -> "a.b"); a leading dot is kept.
std::string fileStem(std::string_view path);

}  // namespace korvel::platform::win
