/*
 * Answers what a split destination view has to ask of its choices: which flag a service has, which
 * choice stands for a value, and which rows a search leaves.
 */
#include "app/widgets/split_pickers/split_destination.h"

#include "app/localization/catalog_names.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

std::optional<std::string> splitDestinationFlagOf(const ActiveService& service) {
  std::string flag = text::trimmedAsciiLower(service.flag());
  // Counts bytes: " NL " gives "nl", while an empty or three-letter flag gives none.
  if (flag.size() != 2) return std::nullopt;
  return flag;
}

// The pointer leads into `choices`, so it is valid while that list lives unchanged.
const SplitDestination* splitDestinationShown(const SplitDestinationList& choices, const std::string& value) {
  for (const SplitDestination& choice : choices) {
    if (choice.value == value) return &choice;
  }
  return choices.empty() ? nullptr : &choices.front();
}

SplitDestinationList splitDestinationsMatching(const SplitDestinationList& choices, const std::string& search) {
  if (search.empty()) return choices;
  SplitDestinationList shown;
  for (const SplitDestination& choice : choices) {
    if (lowerCasedName(choice.label).find(search) != std::string::npos) shown.push_back(choice);
  }
  return shown;
}

}  // namespace korvel::app
