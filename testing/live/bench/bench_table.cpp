#include "testing/live/bench/bench_table.h"

#include <algorithm>
#include <cstdio>

namespace korvel::testing::live {

std::string figure(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string BenchTable::markdown() const {
  std::vector<std::size_t> widths(header.size(), 3);
  auto widen = [&](const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  };
  widen(header);
  for (const auto& row : rows) widen(row);
  auto line = [&](const std::vector<std::string>& row) {
    std::string text = "|";
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string cell = i < row.size() ? row[i] : "";
      // The measure's name to the left, figures to the right.
      const std::string pad(widths[i] - cell.size(), ' ');
      text.append(" ");
      if (i == 0) text.append(cell).append(pad);
      else text.append(pad).append(cell);
      text.append(" |");
    }
    return text + "\n";
  };
  std::string text = line(header);
  text += "|";
  for (std::size_t i = 0; i < widths.size(); ++i) {
    text.append(i == 0 ? " :" : " ").append(widths[i] - 1, '-').append(i == 0 ? " |" : ": |");
  }
  text += "\n";
  for (const auto& row : rows) text += line(row);
  return text;
}

}  // namespace korvel::testing::live
