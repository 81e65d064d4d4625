#include "lib/text/dns_name.h"

namespace korvel::text {

namespace {

bool isLabelChar(char c, DnsLetters letters) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') return true;
  return letters == DnsLetters::anyCase && c >= 'A' && c <= 'Z';
}

}  // namespace

bool isDnsLabel(std::string_view label, DnsLetters letters) {
  if (label.empty() || label.size() > kMaxDnsLabelBytes) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (const char c : label) {
    if (!isLabelChar(c, letters)) return false;
  }
  return true;
}

bool isDnsName(std::string_view name, DnsLetters letters, std::size_t minLabels) {
  if (name.empty() || name.size() > kMaxDnsNameBytes) return false;
  std::size_t labels = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    const std::string_view label =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!isDnsLabel(label, letters)) return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= minLabels;
}

}  // namespace korvel::text
