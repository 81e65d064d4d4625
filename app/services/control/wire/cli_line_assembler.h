#pragma once

// CliLineAssembler: turns one control client's byte stream into lines. A line ends at a
// line feed; one carriage return right before it is dropped; the bytes are read as UTF-8
// with ill-formed sequences replaced. A line longer than kMaxLineBytes (before its line
// feed) is dropped whole and counted once; the line after it is read normally.
//
//   CliLineAssembler assembler;
//   CliFrames frames = assembler.add(chunk);   // complete lines in order, and the drops

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::app {

struct CliFrames {
  std::vector<std::string> lines;
  std::size_t dropped = 0;
};

class CliLineAssembler {
 public:
  static constexpr std::size_t kMaxLineBytes = 1048576;

  explicit CliLineAssembler(std::size_t maxLineBytes = kMaxLineBytes) : _maxLineBytes(maxLineBytes) {}

  CliFrames add(std::string_view chunk);

  // Bytes of the unfinished line held so far.
  std::size_t buffered() const { return _buffer.size(); }
  bool skipping() const { return _skipping; }

 private:
  std::size_t _maxLineBytes;
  std::string _buffer;
  bool _skipping = false;
};

}  // namespace korvel::app
