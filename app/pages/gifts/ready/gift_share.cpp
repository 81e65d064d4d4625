/*
 * Supplies the share grid's tiles and turns one gift into what a chosen channel needs. The text
 * from giftBackendShareText, or the caller's own when it returns none, goes into giftShareUri
 * together with the link. Channels that get no URI there have to be handled by the caller. Nothing
 * here keeps state except the constant tile list.
 */
#include "app/pages/gifts/ready/gift_share.h"

#include "app/features/gifts/ui/gift_icons.h"
#include "app/widgets/app_icons.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace ui = toolkit::ui;

const std::vector<GiftShareTile>& giftShareTiles() {
  // Built on the first call and kept for the rest of the program, so callers may hold the
  // reference.
  static const std::vector<GiftShareTile> kTiles = {
      {GiftShareChannel::telegram, "Telegram", false, ui::Color(0xFF2AABEE), GiftIcons::send},
      {GiftShareChannel::whatsapp, "WhatsApp", false, ui::Color(0xFF25D366), GiftIcons::chat},
      {GiftShareChannel::viber, "Viber", false, ui::Color(0xFF7360F2), GiftIcons::forum},
      {GiftShareChannel::signal, "Signal", false, ui::Color(0xFF3A76F0), GiftIcons::chat},
      {GiftShareChannel::email, "gift_ch_email", true, ui::Color(0xFFE07A5F), GiftIcons::mail},
      {GiftShareChannel::copyLink, "gift_ch_copy_link", true, ui::Color(0xFF4265E8), AppIcons::link},
      {GiftShareChannel::copyCode, "gift_ch_copy_code", true, ui::Color(0xFF4265E8), AppIcons::contentCopy},
      {GiftShareChannel::qr, "gift_ch_qr", true, ui::Color(0xFFAF8ADF), AppIcons::qrCode},
      {GiftShareChannel::system, "gift_ch_more", true, ui::Color(0xFF5B6B8C), GiftIcons::moreHoriz},
  };
  return kTiles;
}

std::string_view giftShareWire(GiftShareChannel channel) {
  switch (channel) {
    case GiftShareChannel::telegram: return "telegram";
    case GiftShareChannel::whatsapp: return "whatsapp";
    case GiftShareChannel::viber: return "viber";
    case GiftShareChannel::signal: return "signal";
    case GiftShareChannel::email: return "email";
    case GiftShareChannel::copyLink: return "copy_link";
    case GiftShareChannel::copyCode: return "copy_code";
    case GiftShareChannel::qr: return "qr";
    case GiftShareChannel::system: return "system";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new channel lacks a name.
  return "system";
}

std::string giftReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` matches at every position, so the loop below would never end.
  if (from.empty()) return text;
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again: "a" to "aa" turns "ba" into "baa" and stops.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::optional<std::string> giftBackendShareText(const Gift& gift, const std::string& languageCode) {
  std::optional<std::string> found;
  if (auto own = gift.shareText.find(languageCode); own != gift.shareText.end()) {
    // With texts for "de" and "en" and a request for "fr", neither is picked. A blank text in the
    // requested language also ends in none, even if another language has one.
    found = own->second;
  } else if (gift.shareText.size() == 1) {
    found = gift.shareText.begin()->second;
  }
  // Tested before the link is added, since a blank text plus a link would no longer look blank.
  // The trimming serves the test only; the text is returned with its own spaces.
  if (!found || text::trimUnicodeSpace(*found).empty()) return std::nullopt;
  if (!gift.link.empty() && found->find(gift.link) == std::string::npos) return *found + " " + gift.link;
  return found;
}

std::optional<std::string> giftShareUri(GiftShareChannel channel, const std::string& link, const std::string& subject,
                                        const std::string& shareText) {
  using text::percentEncodeComponent;
  switch (channel) {
    case GiftShareChannel::telegram: {
      // Telegram takes the link as a separate parameter, so leaving it in the text would show it
      // twice. "For you LINK" becomes "For you " and, trimmed, "For you". An empty link leaves the
      // text unreplaced.
      const std::string rest(text::trimUnicodeSpace(giftReplaceAll(shareText, link, "")));
      return std::string("https://") + kTelegramShareHost + "/share/url?url=" + percentEncodeComponent(link) +
             "&text=" + percentEncodeComponent(rest);
    }
    case GiftShareChannel::whatsapp:
      return std::string("https://") + kWhatsAppShareHost + "/?text=" + percentEncodeComponent(shareText);
    case GiftShareChannel::viber:
      return "viber://forward?text=" + percentEncodeComponent(shareText);
    case GiftShareChannel::email:
      return "mailto:?subject=" + percentEncodeComponent(subject) + "&body=" + percentEncodeComponent(shareText);
    // Signal, both copy channels, the QR code and the system sheet end here, as would a channel
    // added later without its own case.
    default:
      return std::nullopt;
  }
}

}  // namespace korvel::app
