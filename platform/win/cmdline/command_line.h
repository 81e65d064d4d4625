#pragma once

// The Windows rules for splitting a process command line into arguments, and the process
// command line itself as a port.
//
// Splitting (the rules of the system's own command-line splitter):
//  - the first argument (the program) ends at the first blank or tab; when it begins with a
//    double quote it runs to the next double quote instead, and backslashes in it are plain
//    characters;
//  - the other arguments are separated by blanks and tabs outside double quotes;
//  - 2n backslashes before a double quote give n backslashes and the quote opens or closes
//    a quoted part; 2n+1 backslashes before a double quote give n backslashes and a literal
//    quote; backslashes before anything else are plain characters;
//  - inside a quoted part, two double quotes give one literal quote and end the quoted part.
//
//   splitCommandLine(u"app.exe a \"b c\" d\\\"e") == {u"app.exe", u"a", u"b c", u"d\"e"}
//
// quoteCommandLineArgument is the inverse for one argument after the first:
// splitting the joined quoted arguments gives them back unchanged. buildCommandLine joins a
// program and its arguments so that splitting gives exactly them back, whatever quotes,
// blanks or trailing backslashes they hold:
//
//   buildCommandLine(u"C:\\vpn\\tapctl.exe", {u"delete", u"KorvelVPN-OVPN"})
//       == u"\"C:\\vpn\\tapctl.exe\" delete KorvelVPN-OVPN"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::win {

std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);
std::u16string quoteCommandLineArgument(std::u16string_view argument);
// The program quoted whole, then each argument quoted as above, one blank apart. nullopt
// when the program is empty or holds a double quote, which its rules cannot express.
std::optional<std::u16string> buildCommandLine(std::u16string_view program,
                                               const std::vector<std::u16string>& arguments);

class CommandLinePort {
 public:
  virtual ~CommandLinePort() = default;
  // The whole command line of this process, program first; nullopt when it cannot be read.
  virtual std::optional<std::u16string> commandLine() const = 0;
};

// Linux: the command line rebuilt from argv by quoting each argument with the rules above.
// Arguments are UTF-8; a byte that is not part of valid UTF-8 becomes an unpaired
// surrogate, so a strict conversion of that argument gives an empty text, as an argument
// that is not valid UTF-16 does on Windows.
std::unique_ptr<CommandLinePort> makeLinuxCommandLinePort(int argc, const char* const* argv);
std::unique_ptr<CommandLinePort> makeLinuxCommandLinePort(std::vector<std::string> argv);

// A fixed command line (tests, or a start that was given one); nullopt: unreadable.
std::unique_ptr<CommandLinePort> makeFixedCommandLinePort(std::optional<std::u16string> commandLine);

}  // namespace korvel::platform::win
