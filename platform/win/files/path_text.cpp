/*
 * Splits, joins and compares path texts without touching the file system, so a path need not exist
 * and "." or ".." is not resolved. Both separators are recognised on every platform, and the
 * splitting functions share one search for the last of them. Comparison and table keys both rest
 * on lowerPathText, so a change to its folding changes which paths count as the same. No state is
 * kept between calls.
 */
#include "platform/win/files/path_text.h"

#include "platform/win/text/utf_conversion.h"

namespace korvel::platform::win {

namespace {

std::size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

}  // namespace

std::string parentFolder(std::string_view path) {
  auto at = lastSeparator(path);
  if (at == std::string_view::npos) {
    return {};
  }
  std::string_view parent = path.substr(0, at);
  // "/x" -> "/", "C:\x" -> "C:\": a root keeps its separator.
  if (parent.empty() || (parent.size() == 2 && parent[1] == ':')) {
    // For "C:\x" the separator is at 2, so the first three characters, "C:\", are returned.
    return std::string(path.substr(0, at + 1));
  }
  return std::string(parent);
}

std::string joinPath(std::string_view folder, std::string_view name) {
  // The folder's own separator: "/" for a folder written with "/" alone, "\\" otherwise.
  const bool posix = folder.find('\\') == std::string_view::npos && folder.find('/') != std::string_view::npos;
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') {
    joined += posix ? '/' : '\\';
  }
  joined += name;
  return joined;
}

std::string withoutTrailingSeparators(std::string_view path) {
  // "C:\\\" loses separators until three characters remain, and "/" is protected by the size test.
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
         !(path.size() == 3 && path[1] == ':')) {
    path.remove_suffix(1);
  }
  return std::string(path);
}

std::string fileNamePart(std::string_view path) {
  auto at = lastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string fileStem(std::string_view path) {
  std::string name = fileNamePart(path);
  auto dot = name.find_last_of('.');
  // A dot at position 0 starts the name rather than an extension, so ".profile" stays whole.
  if (dot == std::string::npos || dot == 0) {
    return name;
  }
  return name.substr(0, dot);
}

namespace {

char16_t lowerUnit(char16_t c) {
  // 0x00D7 is the multiplication sign, which sits among the Latin-1 capitals but has no lower
  // case. Surrogates lie outside all the ranges, so pairs pass through unchanged.
  if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) || (c >= 0x0410 && c <= 0x042F)) {
    return static_cast<char16_t>(c + 0x20);
  }
  if (c >= 0x0400 && c <= 0x040F) {
    return static_cast<char16_t>(c + 0x50);
  }
  return c;
}

}  // namespace

std::string lowerPathText(std::string_view text) {
  std::u16string wide = strictUtf16FromUtf8(text);
  // An empty result from non-empty text means the conversion failed. The fallback works on bytes
  // and leaves those above ASCII as they are.
  if (wide.empty() && !text.empty()) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c + ('a' - 'A'));
      }
    }
    return out;
  }
  for (char16_t& c : wide) {
    c = lowerUnit(c);
  }
  return strictUtf8FromUtf16(wide);
}

bool pathTextEqualsIgnoringCase(std::string_view a, std::string_view b) { return lowerPathText(a) == lowerPathText(b); }

std::string pathKey(std::string_view path) {
  std::string key = lowerPathText(path);
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  while (key.size() > 3 && key.back() == '\\') {
    key.pop_back();
  }
  return key;
}

}  // namespace korvel::platform::win
