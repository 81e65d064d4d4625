#pragma once

// How openvpn (2.6) reads a profile, for the safe profile rule: the rule must see exactly
// the directives openvpn will run, so it reads lines, words and inline blocks by openvpn's
// own rules, and refuses every text where openvpn's reading and a plain reading could part.
//
// - Lines are cut at "\n" only; a carriage return is a blank inside a line for openvpn, so
//   one that does not end a line (before its "\n") refuses the text, as does a NUL (openvpn
//   stops reading a line there) and a line longer than kLongestLine (openvpn reads it in
//   pieces, and a piece may start with a close tag).
// - Outside inline blocks only printable ASCII and the blanks space, tab, CR, VT and FF
//   may stand; openvpn takes any other byte (U+00A0 as well) as part of a word.
// - Words: runs between blanks; a word that starts with a double quote runs to the next
//   unescaped double quote, one that starts with a single quote to the next single quote
//   (nothing escaped inside); outside single quotes a backslash escapes a backslash, a
//   double quote or a blank. A word starting with "#" or ";" starts a comment.
// - Inside an inline block openvpn ends the block at the first line that, after leading
//   blanks, starts with the close tag, whatever follows it on that line.
//
//   auto lines = openvpn_profile::lines(text);          // nullopt: refuse
//   openvpn_profile::words("remote \"a.test\" 1194");   // {"remote", "a.test", "1194"}
//   openvpn_profile::blockLine("</ca>#x", "ca");         // BlockLine::refused

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::app::openvpn_profile {

// The longest line, without its "\n", that openvpn reads in one piece (its line buffer
// holds 255 bytes and the "\n").
inline constexpr std::size_t kLongestLine = 254;

// The lines of `text` cut at "\n" (a carriage return before the "\n" stays with its line);
// nullopt when openvpn would read the text's lines otherwise.
std::optional<std::vector<std::string_view>> lines(std::string_view text);

// The words of a line outside inline blocks; empty for a blank line or a comment line.
// nullopt when openvpn would refuse the line or could read it otherwise than plainly: a
// byte outside the allowed set, an open quote, a backslash before any other character or
// at the end, a quoted word followed at once by more text, an empty word, and a comment
// after a word (its words would otherwise read as arguments to anyone but openvpn).
std::optional<std::vector<std::string>> words(std::string_view line);

enum class BlockLine {
  content,  // part of the block
  end,      // the block's close tag, alone on its line (blanks around it allowed)
  refused,  // starts with "</" but is not exactly the close tag: openvpn may end the block here
};

// What a line inside the open inline block `name` is.
BlockLine blockLine(std::string_view line, std::string_view name);

}  // namespace korvel::app::openvpn_profile
