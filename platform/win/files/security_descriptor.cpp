/*
 * Turns an SDDL text into a SecurityDescriptor and answers whether a DACL grants access beyond the
 * system account and the administrators. parseSddl cuts the text into tagged parts; owner and
 * group go to sidOf, while the DACL goes through daclOf to entryOf, which reads one parenthesised
 * entry at a time. A failure at any depth travels up as nullopt, so a caller never receives a
 * half-read descriptor. SID aliases are resolved during parsing, which lets later checks compare
 * plain SID texts.
 */
#include "platform/win/files/security_descriptor.h"

#include <charconv>
#include <map>

namespace korvel::platform::win {

namespace {

// Matching is case-sensitive, so "sy" is refused. A SID written out must start with "S-1-" and
// continue with digits and hyphens only.
std::optional<std::string> sidOf(std::string_view text) {
  static const std::map<std::string_view, std::string_view> kAliases = {
      {"SY", kLocalSystemSid}, {"BA", kAdministratorsSid}, {"BU", "S-1-5-32-545"},
      {"WD", "S-1-1-0"},       {"AU", "S-1-5-11"},         {"CO", "S-1-3-0"},
  };
  if (auto it = kAliases.find(text); it != kAliases.end()) {
    return std::string(it->second);
  }
  if (text.size() > 4 && text.substr(0, 4) == "S-1-") {
    for (char c : text.substr(4)) {
      if (!(c == '-' || (c >= '0' && c <= '9'))) {
        return std::nullopt;
      }
    }
    return std::string(text);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> rightsOf(std::string_view text) {
  if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    // from_chars stops at the first character that is not a hex digit, so the end is compared too:
    // "0x12G" is refused. A value wider than 32 bits sets the error.
    if (error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
    return value;
  }
  static const std::map<std::string_view, std::uint32_t> kRights = {
      {"FA", kFileAllAccess}, {"FR", 0x00120089}, {"FW", 0x00120116}, {"FX", 0x001200A0},
      {"GA", 0x10000000},     {"GR", 0x80000000}, {"GW", 0x40000000}, {"GX", 0x20000000},
  };
  std::uint32_t rights = 0;
  // The even length guarantees that each step below sees a full two-letter code. Codes add up:
  // "FRFW" gives 0x00120089 | 0x00120116 = 0x0012019F.
  if (text.empty() || text.size() % 2 != 0) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < text.size(); at += 2) {
    auto it = kRights.find(text.substr(at, 2));
    if (it == kRights.end()) {
      return std::nullopt;
    }
    rights |= it->second;
  }
  return rights;
}

// Empty fields are kept, since entryOf goes by position: "A;OICI;FA;;;SY" gives six fields, the
// fourth and fifth empty.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    auto semicolon = text.find(';');
    fields.push_back(text.substr(0, semicolon));
    if (semicolon == std::string_view::npos) {
      return fields;
    }
    text.remove_prefix(semicolon + 1);
  }
}

std::optional<AccessEntry> entryOf(std::string_view text) {
  auto fields = splitFields(text);
  // Fields 3 and 4 hold the object GUIDs of object-specific entries, which AccessEntry is not
  // filled from, so an entry that uses them is refused.
  if (fields.size() != 6 || !fields[3].empty() || !fields[4].empty()) {
    return std::nullopt;
  }
  AccessEntry entry;
  if (fields[0] == "A") {
    entry.allow = true;
  } else if (fields[0] == "D") {
    entry.allow = false;
  } else {
    return std::nullopt;
  }
  std::string_view flags = fields[1];
  if (flags.size() % 2 != 0) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < flags.size(); at += 2) {
    auto flag = flags.substr(at, 2);
    if (flag == "OI") {
      entry.objectInherit = true;
    } else if (flag == "CI") {
      entry.containerInherit = true;
    } else if (flag == "ID") {
      entry.inherited = true;
    } else if (flag != "NP" && flag != "IO") {
      return std::nullopt;
    }
  }
  auto rights = rightsOf(fields[2]);
  auto sid = sidOf(fields[5]);
  if (!rights || !sid) {
    return std::nullopt;
  }
  entry.rights = *rights;
  entry.sid = *sid;
  return entry;
}

std::optional<Dacl> daclOf(std::string_view text) {
  // An empty text yields a DACL without entries, which differs from a descriptor that has no DACL
  // at all.
  Dacl dacl;
  // Flags stand before the first parenthesis and may be combined: "PAI" sets isProtected and then
  // consumes "AI", which is not recorded.
  while (!text.empty() && text.front() != '(') {
    if (text.substr(0, 2) == "AI") {
      text.remove_prefix(2);
    } else if (text.front() == 'P') {
      dacl.isProtected = true;
      text.remove_prefix(1);
    } else {
      return std::nullopt;
    }
  }
  while (!text.empty()) {
    auto close = text.find(')');
    if (text.front() != '(' || close == std::string_view::npos) {
      return std::nullopt;
    }
    // The closing parenthesis is at index close, so close - 1 characters lie between the two.
    auto entry = entryOf(text.substr(1, close - 1));
    if (!entry) {
      return std::nullopt;
    }
    dacl.entries.push_back(*entry);
    text.remove_prefix(close + 1);
  }
  return dacl;
}

// The text of one part ("O:", "G:", "D:") runs to the next part's tag outside parentheses.
std::size_t partEnd(std::string_view text) {
  int depth = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '(') ++depth;
    if (text[at] == ')') --depth;
    // After "O:" is removed from "O:SYG:BA", the scan of "SYG:BA" stops at index 2, where "G"
    // precedes a colon, leaving "SY" as the body. Letters inside an entry are passed over because
    // depth is then above zero.
    if (depth == 0 && at + 1 < text.size() && text[at + 1] == ':' &&
        (text[at] == 'O' || text[at] == 'G' || text[at] == 'D' || text[at] == 'S')) {
      return at;
    }
  }
  return text.size();
}

}  // namespace

std::optional<SecurityDescriptor> parseSddl(std::string_view sddl) {
  SecurityDescriptor descriptor;
  bool seenOwner = false, seenGroup = false, seenDacl = false;
  // Each round removes at least the two characters of a tag, so the loop ends. Parts may come in
  // any order, but a repeated or unknown tag is refused. An empty text gives a descriptor with
  // nothing set.
  while (!sddl.empty()) {
    if (sddl.size() < 2 || sddl[1] != ':') {
      return std::nullopt;
    }
    const char tag = sddl[0];
    sddl.remove_prefix(2);
    const std::size_t end = partEnd(sddl);
    const std::string_view body = sddl.substr(0, end);
    sddl.remove_prefix(end);
    if (tag == 'O' && !seenOwner) {
      auto sid = sidOf(body);
      if (!sid) return std::nullopt;
      descriptor.owner = *sid;
      seenOwner = true;
    } else if (tag == 'G' && !seenGroup) {
      auto sid = sidOf(body);
      if (!sid) return std::nullopt;
      descriptor.group = *sid;
      seenGroup = true;
    } else if (tag == 'D' && !seenDacl) {
      descriptor.dacl = daclOf(body);
      if (!descriptor.dacl) return std::nullopt;
      seenDacl = true;
    } else {
      return std::nullopt;
    }
  }
  return descriptor;
}

bool grantsOnlySystemAndAdministrators(const Dacl& dacl) {
  for (const auto& entry : dacl.entries) {
    // Deny entries are passed over because they can only take access away. A DACL with no allow
    // entries therefore returns true, while one allow entry for "BU" makes the result false.
    if (entry.allow && entry.sid != kLocalSystemSid && entry.sid != kAdministratorsSid) {
      return false;
    }
  }
  return true;
}

}  // namespace korvel::platform::win
