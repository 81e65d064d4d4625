// Sections 1 to 6 of the server settings page: where the service is, its tier, its number,
// its addresses and its paid-until or entry line.

#include <cctype>
#include <utility>

#include "app/models/service_location_label.h"
#include "app/pages/pair_entry/pair_entry_choice_page.h"
#include "app/pages/settings/server_settings/view/server_settings_keys.h"
#include "app/pages/settings/server_settings/view/server_settings_sections.h"
#include "app/services/local_stores/install_channel.h"
#include "app/services/renewal/pair_entry_line.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/utils/dates/service_dates.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/badges.h"
#include "app/widgets/buttons.h"
#include "app/widgets/home/sheet/vpn_route_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace keys = server_settings_keys;

namespace {

// Builds the top rows of the page as one flat widget list, in the order they are seen.
// serverSettingsHeader reads the page's state afresh on each call and leaves the place row, the
// entry text and the entry button to helpers, where an empty optional or a null widget means that
// the part does not apply. The entry text and its button both start from pairEntrySettingsLineFor
// over the page's entry options, so they speak of the same kind of line. The button's handler
// keeps only a weak reference to the page and looks everything up again when pressed.
constexpr std::int64_t kDefaultFreeEntryMbps = 10;

ui::KeyRef keyed(const char* key) { return ui::ValueKey<std::string>::make(key); }

// The flag code of the place: the service's flag trimmed and lower-cased when it is exactly
// two letters; none otherwise.
std::optional<std::string> placeFlagCode(const ActiveService& service) {
  // Works on a copy, so lower-casing leaves the service's own flag as it was. " NO " becomes "no",
  // while "NOR" has three characters and gives none.
  std::string code(text::trim(service.flag()));
  if (code.size() != 2) return std::nullopt;
  for (char& c : code) {
    // The size counts bytes, so a single two-byte UTF-8 letter such as "é" gets this far too. Its
    // bytes can be negative as plain char, which isalpha and tolower do not accept, hence the
    // casts.
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return code;
}

ui::WidgetPtr textLine(const char* key, std::string text, ui::Color color, double size,
                       ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.key = keyed(key),
                           .data = std::move(text),
                           .style = ui::TextStyle{.color = color,
                                                  .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                  .fontSize = size,
                                                  .fontWeight = weight},
                           .textAlign = ui::TextAlign::center});
}

// The date of a backend text in the page's date locale; empty when none or unreadable.
std::string entryDate(const std::optional<time::MicroTime>& at, const toolkit::l10n::Localizations& texts) {
  // The result goes straight into a translated sentence as its date argument, so a missing date
  // leaves that argument empty and the row still stands.
  if (!at) return "";
  return formatServiceDate(*at, serviceDateLocale(texts));
}

ui::WidgetPtr placeHeader(ServerSettingsState& page, const toolkit::l10n::Localizations& texts) {
  const ActiveService& service = page.service();
  if (page.isExternal()) {
    std::string title = service.ipv4().empty() ? service.location() : service.ipv4();
    return textLine(keys::kExternalTitle, std::move(title), KorvelPalette::white, 26, ui::FontWeight::w700);
  }
  const ServiceLocationLabel label = serviceLocationLabel(service, texts.languageCode());
  // A copy, because the flag below still needs the bare title as its place name. With title "Oslo"
  // and detail "Center" the text reads "Oslo · Center".
  std::string place = label.title;
  if (std::optional<std::string> detail = label.detail()) place += " · " + *detail;
  return ui::Row::create(
      {.key = keyed(keys::kPlace),
       .mainAxisAlignment = ui::MainAxisAlignment::center,
       .children = {ServicePlaceFlag::create({.countryCode = placeFlagCode(service), .placeName = label.title, .size = 32}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Flexible::create({.child = ui::Text::create(
                                              {.data = std::move(place),
                                               .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                      .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                                      .fontSize = 20,
                                                                      .fontWeight = ui::FontWeight::w700}})})}});
}

}  // namespace

// Takes the first limit that is present: the current entry's own, then the one offered with the
// free option, then 10. Presence is tested and not the value, so a stored 0 is returned as 0.
std::int64_t freeEntrySpeedLimitMbps(const EntryOptions& options) {
  if (std::optional<std::int64_t> current = PairEntryCurrent::of(options).speedLimitMbps) return *current;
  if (std::optional<EntryOption> free = options.option(EntryKind::free)) {
    if (free->speedLimitMbps) return *free->speedLimitMbps;
  }
  return kDefaultFreeEntryMbps;
}

// The text of the pair entry line, or none when the header should show the ordinary paid-until
// date instead.
std::optional<std::string> entryStatusText(const ServerSettingsState& page) {
  const std::optional<EntryOptions> options = page.entryOptions();
  const std::optional<PairEntryLineKind> kind = pairEntrySettingsLineFor(options);
  // The mounted check has to come before page.context() is used below. A line in the switching
  // state gives no text here, so it also falls back to the paid-until date.
  if (!options || !kind || *kind == PairEntryLineKind::switching || !page.mounted()) return std::nullopt;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(page.context());
  const PairEntryCurrent current = PairEntryCurrent::of(*options);
  switch (*kind) {
    case PairEntryLineKind::trial:
      return texts.tr("pe_set_trial_row", {{"date", entryDate(current.trialUntil, texts)}});
    // The kind is translated first and then set into the translated sentence, so both parts are in
    // the page's language.
    case PairEntryLineKind::paid:
      return texts.tr("pe_set_paid", {{"kind", texts.tr(current.shared() ? "pe_kind_shared" : "pe_kind_personal")},
                                      {"date", entryDate(current.paidUntil, texts)}});
    case PairEntryLineKind::free:
      return texts.tr("pe_set_free_row", {{"mbps", std::to_string(freeEntrySpeedLimitMbps(*options))}});
    case PairEntryLineKind::legacyFree:
      return texts.tr("pe_set_legacy");
    // Already ruled out above; it is listed so that the switch names the kind without a default,
    // which lets compilers warn about a newly added one.
    case PairEntryLineKind::switching:
      break;
  }
  return std::nullopt;
}

ui::WidgetPtr entryStatusActions(ServerSettingsState& page) {
  const std::optional<PairEntryLineKind> kind = pairEntrySettingsLineFor(page.entryOptions());
  // An empty optional is unequal to both values, so a service without an entry line gets no button
  // either. Paid, legacy and switching lines have none.
  if (kind != PairEntryLineKind::trial && kind != PairEntryLineKind::free) return nullptr;
  // The handler can outlive the page, so it must not keep the page's state alive or use it after
  // it has gone.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return UnderTextButton::create(
      {.key = keyed(keys::kPairEntryChooseKind),
       .label = page.text("pe_trial_button"),
       .onPressed = [weak] {
         std::shared_ptr<ServerSettingsState> shown = ServerSettingsState::mountedPage(weak);
         if (!shown || !shown->service().pairedExitServiceId()) return;
         // Copied out because the closing handler below needs the same exit later, when the page
         // may hold another service or be gone.
         const std::int64_t exitId = *shown->service().pairedExitServiceId();
         // Read from the watch at the press and not taken from the build, so the choice page opens
         // with what the watch holds now. Without options the press does nothing.
         std::optional<EntryOptions> options = PairEntryWatch::instance().optionsFor(exitId);
         if (!options) return;
         const InstallChannel channel = InstallChannelService::current();
         const bool storeInstall = channel == InstallChannel::appStore || channel == InstallChannel::testflight ||
                                   channel == InstallChannel::play;
         toolkit::async::Future<std::any> closed = MyNavigator::pushToRight(
             shown->context(), PairEntryChoicePage::kRouteName,
             PairEntryChoicePage::create({.options = std::move(*options), .storeInstall = storeInstall}));
         // Runs however the choice page was left, since its result is ignored. The refresh asks
         // for the exit the page was opened for, and is skipped when the settings page has gone in
         // the meantime.
         closed.then([weak, exitId](const std::any&) {
           if (ServerSettingsState::mountedPage(weak)) PairEntryWatch::instance().refresh(exitId, true);
         });
       }});
}

// Needs a page with a valid context, as the texts are looked up through it.
ui::WidgetList serverSettingsHeader(ServerSettingsState& page) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(page.context());
  const ActiveService& service = page.service();
  ui::WidgetList rows;
  // 1. Place header.
  rows.push_back(placeHeader(page, texts));
  // 2. Tier badge.
  if (page.isExternal() || page.isShared()) {
    // The gap is added together with the badge, so a service without a mark leaves no empty space.
    if (std::optional<ServiceTierMark> mark = VpnTierBadge::forService(service)) {
      rows.push_back(ui::SizedBox::create({.height = 8}));
      rows.push_back(ui::Center::create(
          {.child = VpnTierBadge::create(
               {.key = keyed(page.isExternal() ? keys::kExternalBadge : keys::kSharedBadge), .mark = *mark, .large = true})}));
    }
    // Only a shared service can get here, and its hint is shown whether or not there was a badge.
    if (!page.isExternal()) {
      rows.push_back(ui::SizedBox::create({.height = 6}));
      rows.push_back(textLine("server-settings-shared-hint", texts.tr("vpn_group_shared_hint"), KorvelPalette::muted, 12));
    }
  }
  rows.push_back(ui::SizedBox::create({.height = 10}));
  // An outside server skips both lines: its title already shows the address, or its location when
  // there is none.
  if (!page.isExternal()) {
    // 3. Service number; 4. IPv4 line.
    // Left to right in every language, like the address under it: "#" stays before the number.
    rows.push_back(ui::Directionality::create(
        {.textDirection = ui::TextDirection::ltr,
         .child = textLine(keys::kServiceId, "#" + service.id(), KorvelPalette::caption, 14, ui::FontWeight::w600)}));
    // This text is a translated sentence, so it keeps the page's direction, while a real address
    // is forced left to right.
    if (service.ipv4().empty()) {
      rows.push_back(textLine(keys::kIpv4, texts.tr("no_service_data"), KorvelPalette::white, 14));
    } else {
      rows.push_back(ui::Directionality::create(
          {.textDirection = ui::TextDirection::ltr,
           .child = textLine(keys::kIpv4, service.ipv4(), KorvelPalette::white, 14)}));
    }
  }
  // 5. IPv6 line, while IPv6 is not known to be off.
  if (page.ipv6Enabled != false) {
    // The enclosing test compares an optional with false, so an unknown state shows the line just
    // as true does. A live address wins by being present, even when empty: a live "" hides the
    // line and does not bring back the service's address.
    const std::string address = page.liveIpv6 ? *page.liveIpv6 : service.ipv6();
    if (!text::trim(address).empty()) {
      // An address reads left to right in every language.
      rows.push_back(ui::Directionality::create(
          {.textDirection = ui::TextDirection::ltr,
           .child = ServiceIpv6Text::create({.key = keyed(keys::kIpv6), .address = address, .fontSize = 13})}));
    }
  }
  // 6. Paid-until or entry line, with the entry actions on the same line.
  std::string paid;
  // The order decides: the outside server's billing text first, then the entry line, and the
  // renewal date only when neither applies.
  if (page.isExternal()) {
    paid = texts.tr("external_server_billing");
  } else if (std::optional<std::string> entry = entryStatusText(page)) {
    paid = *entry;
  } else {
    paid = texts.tr("expire_date") + " " + paidUntilLabel(service.renewalDate(), serviceDateLocale(texts), texts);
  }
  ui::WidgetList line{ui::Flexible::create({.child = textLine(keys::kPaidUntil, std::move(paid), KorvelPalette::muted, 13)})};
  // The 8 wide gap is added only with a button, so a text on its own stays centred.
  if (ui::WidgetPtr actions = entryStatusActions(page)) {
    line.push_back(ui::SizedBox::create({.width = 8}));
    line.push_back(std::move(actions));
  }
  rows.push_back(ui::SizedBox::create({.height = 4}));
  rows.push_back(ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center, .children = std::move(line)}));
  return rows;
}

}  // namespace korvel::app
