#include "platform/win/cmdline/command_line.h"

#include "lib/text/utf16.h"
#include "lib/text/utf8.h"

namespace korvel::platform::win {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

class FixedCommandLinePort final : public CommandLinePort {
 public:
  explicit FixedCommandLinePort(std::optional<std::u16string> line) : _line(std::move(line)) {}
  std::optional<std::u16string> commandLine() const override { return _line; }

 private:
  std::optional<std::u16string> _line;
};

// UTF-8 to UTF-16 where every byte outside a valid sequence becomes an unpaired low
// surrogate (0xDC00 + byte), so the damage survives into the UTF-16 text.
std::u16string widenKeepingDamage(std::string_view bytes) {
  std::u16string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const text::Utf8Step step = text::decodeUtf8(bytes, at);
    if (step.wellFormed) {
      text::appendUtf16(out, step.codePoint);
      at += step.length;
    } else {
      out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
      ++at;
    }
  }
  return out;
}

std::u16string quoteProgram(std::u16string_view program) {
  // The program's rules know no escapes: quote it whole (a program path holds no quote).
  std::u16string out = u"\"";
  out += program;
  out += u"\"";
  return out;
}

}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  std::size_t at = 0;

  // The program: quoted up to the next quote, or up to the first blank.
  std::u16string program;
  if (at < line.size() && line[at] == u'"') {
    ++at;
    while (at < line.size() && line[at] != u'"') {
      program.push_back(line[at++]);
    }
    if (at < line.size()) {
      ++at;  // the closing quote ends the program even without a blank after it
    }
  } else {
    while (at < line.size() && !isBlank(line[at])) {
      program.push_back(line[at++]);
    }
  }
  args.push_back(std::move(program));

  while (true) {
    while (at < line.size() && isBlank(line[at])) {
      ++at;
    }
    if (at >= line.size()) {
      break;
    }
    std::u16string arg;
    bool quoted = false;
    while (at < line.size() && (quoted || !isBlank(line[at]))) {
      if (line[at] == u'\\') {
        std::size_t slashes = 0;
        while (at < line.size() && line[at] == u'\\') {
          ++slashes;
          ++at;
        }
        if (at < line.size() && line[at] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg.push_back(u'"');
            ++at;
          }
          // An even count leaves the quote to be read as a quote below.
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (line[at] == u'"') {
        ++at;
        if (quoted && at < line.size() && line[at] == u'"') {
          arg.push_back(u'"');
          ++at;
          quoted = false;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      arg.push_back(line[at++]);
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::u16string quoteCommandLineArgument(std::u16string_view argument) {
  const bool needsQuotes =
      argument.empty() || argument.find_first_of(u" \t\"") != std::u16string_view::npos;
  if (!needsQuotes) {
    return std::u16string(argument);
  }
  std::u16string out = u"\"";
  std::size_t slashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    if (c == u'"') {
      out.append(slashes * 2 + 1, u'\\');
    } else {
      out.append(slashes, u'\\');
    }
    slashes = 0;
    out.push_back(c);
  }
  // Backslashes before the closing quote are doubled so that they stay backslashes.
  out.append(slashes * 2, u'\\');
  out.push_back(u'"');
  return out;
}

std::optional<std::u16string> buildCommandLine(std::u16string_view program,
                                               const std::vector<std::u16string>& arguments) {
  if (program.empty() || program.find(u'"') != std::u16string_view::npos) {
    return std::nullopt;
  }
  std::u16string line = quoteProgram(program);
  for (const auto& argument : arguments) {
    line += u' ';
    line += quoteCommandLineArgument(argument);
  }
  return line;
}

std::unique_ptr<CommandLinePort> makeLinuxCommandLinePort(std::vector<std::string> argv) {
  std::u16string line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const auto wide = widenKeepingDamage(argv[i]);
    if (i == 0) {
      line += quoteProgram(wide);
    } else {
      line += u' ';
      line += quoteCommandLineArgument(wide);
    }
  }
  return std::make_unique<FixedCommandLinePort>(std::move(line));
}

std::unique_ptr<CommandLinePort> makeLinuxCommandLinePort(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    args.emplace_back(argv[i] ? argv[i] : "");
  }
  return makeLinuxCommandLinePort(std::move(args));
}

std::unique_ptr<CommandLinePort> makeFixedCommandLinePort(std::optional<std::u16string> commandLine) {
  return std::make_unique<FixedCommandLinePort>(std::move(commandLine));
}

}  // namespace korvel::platform::win
