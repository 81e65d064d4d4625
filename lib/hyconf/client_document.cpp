/*
 * Reads a configuration text in one pass, line by line, and records for each top-level key the
 * byte range it covers. An entry first reaches to the end of the text and is cut back when the
 * next key line opens, so the ranges are in order and never overlap. withoutLocalListeners relies
 * on this to copy what lies between the listeners. Offsets and values refer to the text that was
 * read, so that same text must be passed along with the document.
 */
#include "lib/hyconf/client_document.h"

#include <algorithm>
#include <array>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::hyconf {

namespace {

struct KnownKey {
  std::string_view name;  // lower case
  KeyUse use;
};

// The names must stay in lower case, since they are compared with a key that keyLine has lowered.
constexpr std::array<KnownKey, 13> kClientKeys{{
    {"server", KeyUse::connection},
    {"auth", KeyUse::connection},
    {"tls", KeyUse::connection},
    {"transport", KeyUse::connection},
    {"obfs", KeyUse::connection},
    {"quic", KeyUse::connection},
    {"bandwidth", KeyUse::connection},
    {"fastopen", KeyUse::connection},
    {"lazy", KeyUse::connection},
    {"socks5", KeyUse::localListener},
    {"http", KeyUse::localListener},
    {"tcpforwarding", KeyUse::localListener},
    {"udpforwarding", KeyUse::localListener},
}};

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Characters no client document holds, or that YAML readers may take as line ends.
bool holdsRefusedCharacter(std::string_view text) {
  // The text has been checked as UTF-8 by now, so these byte sequences match whole characters and
  // never the tail of one and the head of another.
  return text.find('\0') != std::string_view::npos || text.find("\xC2\x85") != std::string_view::npos ||
         text.find("\xE2\x80\xA8") != std::string_view::npos || text.find("\xE2\x80\xA9") != std::string_view::npos;
}

struct KeyLine {
  std::string key;  // lower-cased
  std::string_view value;
};

// "key :" followed by the line's end, a space or a tab; nullopt for any other line.
std::optional<KeyLine> keyLine(std::string_view line) {
  // The first colon ends the key and later ones belong to the value: "SERVER : vpn.test:443" gives
  // "server" and "vpn.test:443". "server:vpn.test:443" is refused for the "v" right after the
  // colon.
  std::size_t at = 0;
  while (at < line.size() && isAsciiAlnum(line[at])) ++at;
  if (at == 0) return std::nullopt;
  const std::string_view key = line.substr(0, at);
  while (at < line.size() && line[at] == ' ') ++at;
  if (at == line.size() || line[at] != ':') return std::nullopt;
  ++at;
  if (at < line.size() && line[at] != ' ' && line[at] != '\t') return std::nullopt;
  return KeyLine{text::asciiLower(key), text::trimSpacesAndTabs(line.substr(at))};
}

bool isCommentOrBlank(std::string_view line) {
  const std::string_view rest = text::trimSpacesAndTabs(line);
  return rest.empty() || rest.front() == '#';
}

}  // namespace

const Entry* ClientDocument::find(std::string_view key) const {
  // The comparison is exact, so callers must ask in lower case.
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
  return it == entries.end() ? nullptr : &*it;
}

std::optional<ClientDocument> readClientDocument(std::string_view text) {
  if (text.size() > kMaxTextBytes || !text::isValidUtf8(text) || holdsRefusedCharacter(text)) return std::nullopt;
  ClientDocument document;
  std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (start < text.size()) {
    const std::size_t stop = text.find_first_of("\r\n", start);
    const std::size_t lineEnd = stop == std::string_view::npos ? text.size() : stop;
    std::size_t next = lineEnd;
    // A CR and LF pair counts as one line end. compare stops at the end of the text, so a lone CR
    // as the last byte advances by 1.
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    const std::string_view line = text.substr(start, lineEnd - start);

    // Tested before the blank check, so even a line of nothing but a tab is refused.
    if (!line.empty() && line.front() == '\t') return std::nullopt;
    if (isCommentOrBlank(line)) {
      // Goes with the entry above.
    } else if (line.front() == ' ') {
      // An indented comment or blank line above the first key does not get here, as the branch
      // before takes it.
      if (document.entries.empty()) return std::nullopt;
    } else {
      std::optional<KeyLine> parsed = keyLine(line);
      if (!parsed) return std::nullopt;
      const auto known = std::find_if(kClientKeys.begin(), kClientKeys.end(),
                                      [&](const KnownKey& k) { return k.name == parsed->key; });
      if (known == kClientKeys.end() || document.find(parsed->key) != nullptr) return std::nullopt;
      // Comments and blank lines between two keys thus fall to the earlier entry. In "server:
      // a\nhttp:\n" the entry server covers 0 to 10 and http 10 to 16.
      if (!document.entries.empty()) document.entries.back().end = start;
      document.entries.push_back(Entry{std::move(parsed->key), known->use, parsed->value, start, text.size()});
    }
    start = next;
  }
  const Entry* server = document.find("server");
  if (server == nullptr || server->value.empty()) return std::nullopt;
  return document;
}

std::string withoutLocalListeners(std::string_view text, const ClientDocument& document) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t from = 0;
  for (const Entry& entry : document.entries) {
    if (entry.use != KeyUse::localListener) continue;
    // Copies from the end of the last listener cut to the start of this one. With the ranges 0 to
    // 10 and 10 to 16 above, the first ten bytes are kept and from becomes 16.
    kept.append(text.substr(from, entry.begin - from));
    from = entry.end;
  }
  // The rest after the last listener; with no listener at all this is the whole text.
  kept.append(text.substr(from));
  return kept;
}

}  // namespace korvel::hyconf
