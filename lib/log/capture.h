#pragma once

#include "lib/log/line.h"
#include "lib/log/sink.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::log {

// A sink that keeps every line it is given, in order.
class CapturingSink final : public Sink {
 public:
  void write(const Line& line) override;

  std::vector<Line> lines() const;
  void clear();

 private:
  mutable std::mutex _mutex;
  std::vector<Line> _lines;
};

// For tests: captures every line logged while it lives, then puts back the sink it found.
// Captures nest (the inner one sees the lines while it lives). It leaves the threshold as it
// is, which by default lets every line through.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<Line> lines() const;
  // Text forms ("[TAG] text") in order.
  std::vector<std::string> formatted() const;
  // Whether some line's text form is exactly this.
  bool contains(std::string_view formattedLine) const;
  // Whether some line's text form contains this fragment.
  bool containsFragment(std::string_view fragment) const;
  // Lines with exactly this tag.
  std::size_t count(std::string_view tag) const;
  std::vector<Line> withTag(std::string_view tag) const;
  void clear();

 private:
  std::shared_ptr<CapturingSink> _sink;
  std::shared_ptr<Sink> _previous;
};

}  // namespace korvel::log
