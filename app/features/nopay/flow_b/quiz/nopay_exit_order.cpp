/*
 * Orders copies of the measured exits and picks single exits from them, leaving the caller's list
 * as it was. nopayExitDistanceKey folds same country, known distance and unknown place into one
 * number, so nopayQuizOrder and nopayNearestFirst can sort by plain comparison. nopayTestExitFor
 * uses the distance itself, because it must tell an unknown place from a far one.
 */
#include "app/features/nopay/flow_b/quiz/nopay_exit_order.h"

#include <algorithm>
#include <limits>

#include "app/features/nopay/flow_b/quiz/nopay_country_centres.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

// An empty code names no country: it matches nothing, not even another empty code.
bool sameCountry(std::string_view a, std::string_view b) {
  return !a.empty() && text::equalsIgnoringAsciiCase(a, b);
}

// The comparison must be strict, as std::stable_sort requires: with <= in place of <, two equal
// exits would each come before the other.
template <class Less>
std::vector<NopayQuizExit> sortedCopy(const std::vector<NopayQuizExit>& exits, Less less) {
  std::vector<NopayQuizExit> out = exits;
  std::stable_sort(out.begin(), out.end(), less);
  return out;
}

}  // namespace

double nopayExitDistanceKey(std::string_view country, const NopayQuizExit& exit) {
  // Tested before any distance, so a code without a centre still matches its own exits; -1 also
  // sorts ahead of a real distance of 0.
  if (sameCountry(country, exit.country)) return -1;
  if (exit.country.empty()) return std::numeric_limits<double>::max();
  return nopayCountryDistanceKm(country, exit.country).value_or(std::numeric_limits<double>::max());
}

std::vector<NopayQuizExit> nopayQuizOrder(const NopayQuizAnswers& answers, const NopayQuizMeasure& measure) {
  const auto faster = [](const NopayQuizExit& a, const NopayQuizExit& b) { return a.ms < b.ms; };
  if (answers.purpose == NopayQuizPurpose::speed) return sortedCopy(measure.exits, faster);
  if (answers.purpose == NopayQuizPurpose::country && answers.countryWanted) {
    const std::string& wanted = *answers.countryWanted;
    return sortedCopy(measure.exits, [&wanted](const NopayQuizExit& a, const NopayQuizExit& b) {
      const double keyA = nopayExitDistanceKey(wanted, a);
      const double keyB = nopayExitDistanceKey(wanted, b);
      if (keyA != keyB) return keyA < keyB;
      return a.ms < b.ms;
    });
  }
  if (text::equalsIgnoringAsciiCase(measure.homeCountry, "RU")) {
    return sortedCopy(measure.exits, [](const NopayQuizExit& a, const NopayQuizExit& b) {
      // Comparing the optional with true makes an absent mark count the same as false.
      const bool openA = a.ruOpen == true;
      const bool openB = b.ruOpen == true;
      if (openA != openB) return openA;
      return a.ms < b.ms;
    });
  }
  return sortedCopy(measure.exits, faster);
}

std::vector<NopayQuizExit> nopayNearestFirst(std::string_view country, const std::vector<NopayQuizExit>& exits) {
  std::vector<std::pair<double, NopayQuizExit>> keyed;
  keyed.reserve(exits.size());
  // Each key is computed once here, not again for each comparison of the sort.
  for (const NopayQuizExit& exit : exits) keyed.emplace_back(nopayExitDistanceKey(country, exit), exit);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NopayQuizExit> out;
  out.reserve(keyed.size());
  for (auto& [key, exit] : keyed) out.push_back(std::move(exit));
  return out;
}

std::optional<NopayQuizExit> nopayTestExitFor(std::string_view country, const std::vector<NopayQuizExit>& exits) {
  if (exits.empty()) return std::nullopt;
  for (const NopayQuizExit& exit : exits) {
    if (sameCountry(country, exit.country)) return exit;
  }
  const NopayQuizExit* nearest = nullptr;
  double nearestKm = 0;
  for (const NopayQuizExit& exit : exits) {
    if (exit.country.empty()) continue;
    const std::optional<double> km = nopayCountryDistanceKm(country, exit.country);
    if (!km) continue;
    // Strict comparisons let the earlier exit win when both distance and time are equal.
    if (!nearest || *km < nearestKm || (*km == nearestKm && exit.ms < nearest->ms)) {
      nearest = &exit;
      nearestKm = *km;
    }
  }
  if (nearest) return *nearest;
  // Reached when no distance could be computed, either because the wanted code has no centre or
  // because no exit has a known place.
  const NopayQuizExit* fastest = &exits.front();
  for (const NopayQuizExit& exit : exits) {
    if (exit.ms < fastest->ms) fastest = &exit;
  }
  return *fastest;
}

}  // namespace korvel::app
