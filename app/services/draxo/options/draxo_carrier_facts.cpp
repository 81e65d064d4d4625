/*
 * Searches diagnostic lines from newest to oldest for the carrier's pool and protocol. A value
 * once found is not overwritten, so the newest line that names it wins; what is not found stays
 * empty.
 */
#include "app/services/draxo/options/draxo_carrier_facts.h"

#include <regex>
#include <string_view>

#include "lib/text/trim.h"

namespace korvel::app {

namespace {

const std::regex& protocolPattern() {
  static const std::regex pattern(R"(protocol (DRAXO/[12][^,]*))");
  return pattern;
}

// The first group is the pool text, cut at the earliest ", dropped"; the second is the version.
// "pool DRAXO/1+2 hybrid, dropped 3" gives "DRAXO/1+2 hybrid" and "1+2".
const std::regex& poolPattern() {
  static const std::regex pattern(R"(pool (DRAXO/(1\+2|2) .*?)(, dropped|$))");
  return pattern;
}

}  // namespace

DraxoCarrierFacts draxoCarrierFactsFromJournal(const std::vector<std::string>& lines) {
  DraxoCarrierFacts facts;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string line = it->substr(0, kMaxJournalLineChars);
    const bool ready = line.find("carrier ready") != std::string::npos;
    std::smatch match;
    if (!facts.protocol && std::regex_search(line, match, protocolPattern())) {
      facts.protocol = std::string(text::trim(match[1].str()));
    }
    if (!facts.pool && std::regex_search(line, match, poolPattern())) {
      facts.pool = std::string(text::trim(match[1].str()));
      if (!facts.protocol) facts.protocol = "DRAXO/" + match[2].str();
    }
    // Tested after the matches, so a "carrier ready" line still contributes its own facts before
    // older lines are ignored.
    if (ready || (facts.pool && facts.protocol)) break;
  }
  return facts;
}

}  // namespace korvel::app
