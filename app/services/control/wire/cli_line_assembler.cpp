#include "app/services/control/wire/cli_line_assembler.h"

#include "lib/text/utf8.h"

namespace korvel::app {

CliFrames CliLineAssembler::add(std::string_view chunk) {
  CliFrames frames;
  std::size_t start = 0;
  for (std::size_t i = chunk.find('\n'); i != std::string_view::npos; i = chunk.find('\n', start)) {
    const std::string_view segment = chunk.substr(start, i - start);
    if (_skipping) {
      _skipping = false;  // this line feed ends the dropped line
    } else if (_buffer.size() + segment.size() <= _maxLineBytes) {
      _buffer.append(segment);
      std::string line = std::move(_buffer);
      _buffer.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      frames.lines.push_back(text::validUtf8(line));
    } else {
      _buffer.clear();
      ++frames.dropped;
    }
    start = i + 1;
  }
  if (start < chunk.size() && !_skipping) {
    const std::string_view rest = chunk.substr(start);
    if (_buffer.size() + rest.size() <= _maxLineBytes) {
      _buffer.append(rest);
    } else {
      // Counted now, once; nothing more of this line is kept until its line feed.
      _buffer.clear();
      _buffer.shrink_to_fit();
      _skipping = true;
      ++frames.dropped;
    }
  }
  return frames;
}

}  // namespace korvel::app
