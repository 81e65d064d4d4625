/*
 * Builds three fixed lists of split tunnelling presets and finds a single preset by its id. Each
 * list is made on the first call of its function, through a private helper that assembles the
 * translation keys, and later calls hand back the same vector. The lookup walks the three lists in
 * a fixed order and returns a pointer into one of them. Such pointers stay valid because the
 * vectors are constant and are not freed.
 */
#include "app/services/split_exits/split_tunnel_presets.h"

namespace korvel::app {

namespace {

// The id and the key are passed apart because they can differ: id "banking_finance" with key
// "banking" gives "split_tunnel_preset_banking_name". The id is what the lookup compares; the key
// reaches nothing but the two text names. It goes into both, so it is read and not moved.
SplitTunnelPreset preset(std::string id, std::string key, std::vector<std::string> targets) {
  return {.id = std::move(id),
          .nameKey = "split_tunnel_preset_" + key + "_name",
          .descriptionKey = "split_tunnel_preset_" + key + "_description",
          .targets = std::move(targets)};
}

}  // namespace

const std::vector<SplitTunnelPreset>& generalSplitTunnelPresets() {
  // The vector is allocated once and not deleted, so references into it hold even while other
  // statics are destroyed at exit. The language makes the first initialisation of a local static
  // thread-safe, so concurrent first calls still build one list.
  static const auto* presets = new std::vector<SplitTunnelPreset>{
      preset("streaming", "streaming", {"netflix.com", "youtube.com", "twitch.tv", "hulu.com", "disneyplus.com"}),
      preset("social_media", "social_media",
             {"facebook.com", "instagram.com", "twitter.com", "telegram.org", "whatsapp.com"}),
      preset("banking_finance", "banking", {"paypal.com", "stripe.com", "wise.com", "revolut.com", "visa.com"}),
  };
  return *presets;
}

const std::vector<SplitTunnelPreset>& quickSplitTunnelPresets() {
  static const auto* presets = new std::vector<SplitTunnelPreset>{
      preset("ozon", "ozon", {"ozon.ru", "ozon.com", "ozonusercontent.com"}),
      preset("wildberries", "wildberries", {"wildberries.ru", "wb.ru", "wbbasket.ru"}),
      preset("gosuslugi", "gosuslugi", {"gosuslugi.ru", "esia.gosuslugi.ru"}),
      preset("youtube", "youtube", {"youtube.com", "youtu.be", "googlevideo.com", "ytimg.com", "ggpht.com"}),
      preset("yandex_kinopoisk", "yandex_kinopoisk",
             {"yandex.ru", "yandex.net", "yastatic.net", "ya.ru", "kinopoisk.ru", "hd.kinopoisk.ru"}),
  };
  return *presets;
}

const std::vector<SplitTunnelPreset>& recommendedSplitTunnelPresets() {
  // The catalogue test fixes the number of targets of each preset and refuses a repeated one, so
  // adding or removing a domain here means changing the count there.
  static const auto* presets = new std::vector<SplitTunnelPreset>{
      preset("ru_banks_marketplaces_direct", "ru_banks_direct",
             {// Banks.
              "sberbank.ru", "sber.ru", "tbank.ru", "tinkoff.ru", "vtb.ru", "alfabank.ru", "gazprombank.ru",
              "raiffeisen.ru", "sovcombank.ru", "pochtabank.ru", "open.ru", "rshb.ru", "psbank.ru", "mkb.ru",
              "uralsib.ru",
              // Marketplaces and shops.
              "ozon.ru", "wildberries.ru", "wb.ru", "avito.ru", "market.yandex.ru", "megamarket.ru", "lamoda.ru",
              "aliexpress.ru", "dns-shop.ru", "mvideo.ru",
              // State services.
              "gosuslugi.ru", "nalog.gov.ru", "mos.ru", "sfr.gov.ru", "pfr.gov.ru", "kremlin.ru", "government.ru",
              // Taxi.
              "taxi.yandex.ru", "go.yandex", "city-mobil.ru",
              // Media.
              "rbc.ru", "ria.ru", "tass.ru", "kinopoisk.ru", "ivi.ru", "okko.tv", "rutube.ru", "vk.com", "ok.ru",
              "dzen.ru",
              // Mail.
              "mail.ru", "yandex.ru"}),
      preset("ir_banks_services_direct", "ir_banks_direct",
             {// Banks and payments.
              "bmi.ir", "banksepah.ir", "bankmellat.ir", "bpi.ir", "bank-maskan.ir", "edbi.ir", "sb24.ir",
              "tejaratbank.ir", "bsi.ir", "refah-bank.ir", "postbank.ir", "enbank.ir", "shaparak.ir",
              // State services.
              "my.gov.ir", "sso.gov.ir", "tax.gov.ir", "adliran.ir", "epolice.ir",
              // Consumer services.
              "digikala.com", "snapp.ir", "tapsi.ir", "divar.ir", "aparat.com", "filimo.com", "cafebazaar.ir",
              "namava.ir", "torob.com"}),
      preset("blocked_media_ai_vpn", "blocked_media_ai_vpn",
             {"youtube.com", "googlevideo.com", "ytimg.com", "instagram.com", "cdninstagram.com", "facebook.com",
              "fbcdn.net", "x.com", "twitter.com", "twimg.com", "telegram.org", "t.me", "whatsapp.com", "whatsapp.net",
              "discord.com", "spotify.com", "scdn.co", "soundcloud.com", "openai.com", "chatgpt.com",
              "gemini.google.com", "netflix.com"}),
      preset("lan_corporate_direct", "lan_corporate_direct",
             {"10.0.0.0/8", "192.168.0.0/16", "172.16.0.0/12", "*.local", "corp.internal"}),
  };
  return *presets;
}

const SplitTunnelPreset* findSplitTunnelPreset(std::string_view id) {
  // All three lists are built before the search starts, even when the first one holds the id.
  for (const auto* list : {&generalSplitTunnelPresets(), &quickSplitTunnelPresets(), &recommendedSplitTunnelPresets()}) {
    for (const SplitTunnelPreset& preset : *list) {
      // The loop variable must stay a reference: its address is returned, and the address of a
      // copy would dangle.
      if (preset.id == id) return &preset;
    }
  }
  return nullptr;
}

}  // namespace korvel::app
