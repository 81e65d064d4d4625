#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::toolkit::l10n {

// The arguments of a translated text: named ones fill "{name}", positional ones fill each
// "{}" in turn.
//
//   tr("greeting", {{"name", "Ada"}})                    // "Hello {name}" -> "Hello Ada"
//   tr("vpn_sheet_ip", Args::positional({"10.0.0.1"}))   // "IP: {}"       -> "IP: 10.0.0.1"
class Args {
 public:
  Args() = default;
  Args(std::initializer_list<std::pair<const std::string, std::string>> named) : _named(named) {}

  static Args positional(std::vector<std::string> values) {
    Args args;
    args._positional = std::move(values);
    return args;
  }

  // Adds or replaces a named argument.
  Args& set(std::string name, std::string value) {
    _named[std::move(name)] = std::move(value);
    return *this;
  }
  bool has(std::string_view name) const { return _named.find(name) != _named.end(); }

  const std::map<std::string, std::string, std::less<>>& named() const { return _named; }
  const std::vector<std::string>& positionalValues() const { return _positional; }

 private:
  std::map<std::string, std::string, std::less<>> _named;
  std::vector<std::string> _positional;
};

// Fills the placeholders of `text` in one pass, so a value that itself contains "{x}" is
// left as it is. A name is letters, digits and "_"; a placeholder without a value (an
// unknown name, a "{}" past the last positional value) and any other brace stay as
// written, so a missing argument shows rather than vanishing.
std::string formatMessage(std::string_view text, const Args& args);

}  // namespace korvel::toolkit::l10n
