#include "lib/log/capture.h"

#include "lib/log/log.h"

#include <algorithm>

namespace korvel::log {

void CapturingSink::write(const Line& line) {
  std::lock_guard lock(_mutex);
  _lines.push_back(line);
}

std::vector<Line> CapturingSink::lines() const {
  std::lock_guard lock(_mutex);
  return _lines;
}

void CapturingSink::clear() {
  std::lock_guard lock(_mutex);
  _lines.clear();
}

ScopedLogCapture::ScopedLogCapture()
    : _sink(std::make_shared<CapturingSink>()), _previous(setSink(_sink)) {}

ScopedLogCapture::~ScopedLogCapture() { setSink(_previous); }

std::vector<Line> ScopedLogCapture::lines() const { return _sink->lines(); }

std::vector<std::string> ScopedLogCapture::formatted() const {
  std::vector<std::string> out;
  for (const Line& line : lines()) out.push_back(line.formatted());
  return out;
}

bool ScopedLogCapture::contains(std::string_view formattedLine) const {
  const auto all = formatted();
  return std::find(all.begin(), all.end(), formattedLine) != all.end();
}

bool ScopedLogCapture::containsFragment(std::string_view fragment) const {
  const auto all = formatted();
  return std::any_of(all.begin(), all.end(), [fragment](const std::string& line) {
    return line.find(fragment) != std::string::npos;
  });
}

std::size_t ScopedLogCapture::count(std::string_view tag) const {
  const auto all = lines();
  return static_cast<std::size_t>(std::count_if(
      all.begin(), all.end(), [tag](const Line& line) { return line.tag == tag; }));
}

std::vector<Line> ScopedLogCapture::withTag(std::string_view tag) const {
  std::vector<Line> out;
  for (Line& line : lines()) {
    if (line.tag == tag) out.push_back(std::move(line));
  }
  return out;
}

void ScopedLogCapture::clear() { _sink->clear(); }

}  // namespace korvel::log
