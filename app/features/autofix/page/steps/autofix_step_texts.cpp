/*
 * Turns a step's probes and the app's own network measurements into the labels, titles and states
 * that the card and the summary draw. The facts first become untranslated rows in localRowStates;
 * localSteps translates them for the card, while summaryLocal looks one up by name for the
 * summary, so both views share the same rules. russianCities decides both the title of the russia
 * step and whether the reach chips collapse into one. Nothing is kept between calls: results
 * depend on the arguments and the constant tables.
 */
#include "app/features/autofix/page/steps/autofix_step_texts.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "app/features/autofix/page/look/autofix_protocol_label.h"
#include "app/widgets/upper_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

// The cities in Russia the backend probes from; a step that probed any of them is about
// reaching the service from Russia.
constexpr std::array<std::string_view, 7> kRussianCities = {"moscow",       "spb",           "kazan",    "novosibirsk",
                                                            "ekaterinburg", "yekaterinburg", "krasnodar"};

// The cities that have a translated name ("autofix_city_<name>").
constexpr std::array<std::string_view, 6> kNamedCities = {"moscow",      "spb",          "kazan",
                                                          "novosibirsk", "ekaterinburg", "frankfurt"};

struct KnownSite {
  // Matched exactly and with case against the probe's name, so "YouTube" from the backend would
  // not find this entry; the label is shown as it stands, untranslated.
  std::string_view name;
  std::string_view label;
};
constexpr std::array<KnownSite, 7> kKnownSites = {{{"youtube", "YouTube"},
                                                   {"instagram", "Instagram"},
                                                   {"x", "X"},
                                                   {"linkedin", "LinkedIn"},
                                                   {"telegram", "Telegram"},
                                                   {"facebook", "Facebook"},
                                                   {"whatsapp", "WhatsApp"}}};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "some_place" -> "Some place".
std::string readable(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '_', ' ');
  if (text.empty()) return text;
  // Takes a whole code point rather than a byte, so a multi-byte first letter is not split. The
  // size of `first` is in bytes, which lets substr resume right after that letter even if its
  // capital has another length.
  const std::string_view first = text::firstCodePoints(text, 1);
  return upperCased(first) + text.substr(first.size());
}

}  // namespace

std::vector<AutofixReachChip> autofixReachChips(const AutofixStep& step, std::string_view locationLabel,
                                                const toolkit::l10n::Localizations& texts) {
  // Without this, all_of over an empty list would be true and a step that probed nothing would
  // show a passed chip.
  if (step.cities.empty()) return {};
  // One Russian city is enough to leave this branch: {moscow, frankfurt} gives two chips.
  // {frankfurt passed, amsterdam failed} with the label " Germany " gives the single chip
  // "Germany", failed.
  if (!autofix_page::russianCities(step)) {
    const std::string_view label = text::trimUnicodeSpace(locationLabel);
    const bool allOk =
        std::all_of(step.cities.begin(), step.cities.end(), [](const AutofixProbe& probe) { return probe.ok; });
    return {AutofixReachChip{.label = label.empty() ? std::string("VPN") : std::string(label), .ok = allOk}};
  }
  std::vector<AutofixReachChip> chips;
  chips.reserve(step.cities.size());
  for (const AutofixProbe& city : step.cities) {
    chips.push_back({.label = autofix_page::probeLabel(city, /*asCity=*/true, /*asSite=*/false, texts), .ok = city.ok});
  }
  return chips;
}

}  // namespace korvel::app

namespace korvel::app::autofix_page {

namespace {

// A local row before its title is translated.
struct LocalRowState {
  // Both views point at string literals, so rows can be copied and returned without owning any
  // text.
  std::string_view name;
  std::string_view titleKey;
  AutofixStepState state;
};

std::vector<LocalRowState> localRowStates(const std::optional<AutofixNetworkFacts>& facts, bool preparing,
                                          bool settling) {
  if (!facts) {
    if (!preparing) return {};
    return {{"direct", "autofix_step_direct", AutofixStepState::running}};
  }
  // Stays skipped when the facts hold no tunnel result. A stuck check counts as a failure and
  // takes precedence over a recorded tunnel value.
  AutofixStepState tunnel = AutofixStepState::skipped;
  if (facts->stuck) {
    tunnel = AutofixStepState::fail;
  } else if (facts->tunnel) {
    tunnel = *facts->tunnel ? AutofixStepState::ok : AutofixStepState::fail;
  }
  AutofixStepState direct = AutofixStepState::skipped;
  // A stuck check leaves the direct row skipped, whatever facts->direct holds.
  if (!facts->stuck) direct = facts->direct ? AutofixStepState::ok : AutofixStepState::fail;

  std::vector<LocalRowState> rows;
  // A tunnel that was not up at the start gets no row, so its state is dropped here. Connected
  // with a failed tunnel and a working direct line, the rows are tunnel fail, direct ok; while
  // settling, tunnel warn, direct ok.
  if (facts->wasConnected) {
    // A node that is still settling after a change is expected to carry no traffic yet.
    if (settling && tunnel == AutofixStepState::fail) tunnel = AutofixStepState::warn;
    rows.push_back({"tunnel", "autofix_step_tunnel", tunnel});
  }
  rows.push_back({"direct", "autofix_step_direct", direct});
  return rows;
}

}  // namespace

std::string stepTitle(AutofixStepKey key, const std::optional<AutofixStep>& step,
                      const toolkit::l10n::Localizations& texts) {
  switch (key) {
    case AutofixStepKey::node:
      return texts.tr("autofix_step_node");
    case AutofixStepKey::russia:
      return texts.tr(russianCities(step) ? "autofix_step_russia" : "autofix_step_reach");
    case AutofixStepKey::internet:
      return texts.tr("autofix_step_internet");
    case AutofixStepKey::devices:
      return texts.tr("autofix_step_devices");
    case AutofixStepKey::solution:
      return texts.tr("autofix_step_solution");
  }
  return texts.tr("autofix_step_node");
}

// A step not yet reported counts as not Russian, so the russia row is titled "autofix_step_reach"
// until its step arrives with a Russian city.
bool russianCities(const std::optional<AutofixStep>& step) { return step && russianCities(*step); }

bool russianCities(const AutofixStep& step) {
  return std::any_of(step.cities.begin(), step.cities.end(),
                     [](const AutofixProbe& city) { return among(kRussianCities, city.name); });
}

std::vector<LocalCheckRow> localSteps(const std::optional<AutofixNetworkFacts>& facts, bool preparing, bool settling,
                                      const toolkit::l10n::Localizations& texts) {
  std::vector<LocalCheckRow> rows;
  for (const LocalRowState& row : localRowStates(facts, preparing, settling)) {
    rows.push_back({.name = std::string(row.name), .title = texts.tr(row.titleKey), .state = row.state});
  }
  return rows;
}

std::string probeLabel(const AutofixProbe& probe, bool asCity, bool asSite, const toolkit::l10n::Localizations& texts) {
  // The city table is tried first, then the sites. A city without a translation falls through to
  // readable, so "krasnodar" becomes "Krasnodar".
  if (asCity && among(kNamedCities, probe.name)) return texts.tr("autofix_city_" + probe.name);
  if (asSite) {
    for (const KnownSite& site : kKnownSites) {
      if (site.name == probe.name) return std::string(site.label);
    }
  }
  if (!asCity && !asSite) return autofixProtocolLabel(probe.name);
  return readable(probe.name);
}

std::vector<AutofixStepKey> listedStepKeys(const std::optional<AutofixState>& state) {
  std::vector<AutofixStepKey> keys;
  for (AutofixStepKey key : {AutofixStepKey::node, AutofixStepKey::russia, AutofixStepKey::internet,
                             AutofixStepKey::devices, AutofixStepKey::solution}) {
    if (key == AutofixStepKey::russia && state) {
      // The backend skips the Russia step for a service that is not reached from there.
      const std::optional<AutofixStep> russia = state->step(key);
      // All three conditions must hold: a russia step that is still pending, or was skipped but
      // has cities, stays listed. Without a state nothing is dropped.
      if (russia && russia->cities.empty() && russia->state == AutofixStepState::skipped) continue;
    }
    keys.push_back(key);
  }
  return keys;
}

AutofixStepState worst(const std::vector<AutofixStepState>& states) {
  const auto any = [&states](AutofixStepState wanted) {
    return std::find(states.begin(), states.end(), wanted) != states.end();
  };
  if (any(AutofixStepState::fail)) return AutofixStepState::fail;
  if (any(AutofixStepState::warn)) return AutofixStepState::warn;
  if (any(AutofixStepState::running)) return AutofixStepState::running;
  // all_of is true for an empty list, which is how no states give skipped. A mix such as {skipped,
  // ok} falls through to ok.
  if (std::all_of(states.begin(), states.end(), [](AutofixStepState s) { return s == AutofixStepState::skipped; })) {
    return AutofixStepState::skipped;
  }
  return AutofixStepState::ok;
}

std::optional<AutofixStepState> summaryLocal(const std::optional<AutofixNetworkFacts>& facts, std::string_view name,
                                             bool settling) {
  // With preparing false, missing facts give no rows and so no result, instead of the placeholder
  // running row that the card shows. "tunnel" also finds nothing when the tunnel was not up at the
  // start.
  for (const LocalRowState& row : localRowStates(facts, /*preparing=*/false, settling)) {
    if (row.name == name) return row.state;
  }
  return std::nullopt;
}

}  // namespace korvel::app::autofix_page
