#pragma once

// The ways a paid gift is handed over: the channels of the ready page's share grid, in the
// grid's order, with the name each is recorded under on the backend, the share text and the
// channel links.
//
//   giftShareText(gift, "de", fallback)        // the backend's German text, else its only one,
//                                              // else `fallback`; the link appended when missing
//   giftShareUri(GiftShareChannel::telegram, link, subject, text)
//       // "https://t.me/share/url?url=<link>&text=<text without the link>"
//
// Messenger hosts are settings (kTelegramShareHost, kWhatsAppShareHost). This platform has no
// text-message channel and copies Signal's text instead of opening an application.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/gifts/records/gift_models.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app {

enum class GiftShareChannel { telegram, whatsapp, viber, signal, email, copyLink, copyCode, qr, system };

inline constexpr const char* kTelegramShareHost = "t.me";
inline constexpr const char* kWhatsAppShareHost = "wa.me";

struct GiftShareTile {
  GiftShareChannel channel;
  // A brand name shown as it is, or a translation key.
  const char* label;
  bool labelIsKey;
  toolkit::ui::Color color;
  toolkit::ui::IconData icon;
};

// The grid's tiles in order.
const std::vector<GiftShareTile>& giftShareTiles();

// The name the backend records: "telegram", ..., "copy_link", "copy_code", "qr", "system".
std::string_view giftShareWire(GiftShareChannel channel);

// The backend's share text for the interface language, else its only text when it has
// exactly one, with the gift's link appended after a blank when the text lacks it; none when
// there is no such text (or it is blank): the caller then uses "gift_share_text".
std::optional<std::string> giftBackendShareText(const Gift& gift, const std::string& languageCode);

// The channel's link, every value percent-encoded; none for a channel without one.
std::optional<std::string> giftShareUri(GiftShareChannel channel, const std::string& link, const std::string& subject,
                                        const std::string& shareText);

// Every occurrence of `from` in `text` replaced by `to` (nothing for an empty `from`).
std::string giftReplaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace korvel::app
