/*
 * Picks the sheet's title and text by kind of offer, time left and language. nopayLastMinuteWords
 * asks nopayLastMinuteBuiltIn first and falls back to the translations when that has nothing, so
 * both time limits are applied in one place. The sheet also calls nopayLastMinuteBuiltIn directly,
 * to tell which kind of words it was given.
 */
#include "app/features/nopay/screens/last_minute/nopay_last_minute_words.h"

#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {

namespace {

// Above this many seconds the bonus hour has only just begun.
constexpr std::int64_t kBonusFreshSeconds = 600;
// At or below this many seconds every sheet speaks of the last minute.
constexpr std::int64_t kLastMinuteSeconds = 60;

}  // namespace

std::optional<NopayLastMinuteWords> nopayLastMinuteBuiltIn(bool early, std::int64_t secondsLeft,
                                                           std::string_view languageCode) {
  if (!early || secondsLeft <= kLastMinuteSeconds) return std::nullopt;
  // Compares the language alone, so a Russian locale with a region matches as well.
  const bool ru = languageCode == "ru";
  // From here at least 61 seconds are left: 601 takes the first pair of words, 600 down to 61 the
  // second.
  if (secondsLeft > kBonusFreshSeconds) {
    if (ru) {
      return NopayLastMinuteWords{
          "Бонус +1 час подключён — сохраните этот VPN",
          "Маршрут уже подобран и проверен на вашем провайдере. Закрепите этот VPN за собой сейчас или продолжите "
          "тест."};
    }
    return NopayLastMinuteWords{"Bonus +1 hour active — keep this VPN",
                                "Your tested route is ready. Keep this VPN for yourself now or continue testing."};
  }
  if (ru) {
    return NopayLastMinuteWords{
        "До конца бонусного часа меньше 10 минут",
        "Сохраните протестированный VPN за собой в 1 шаг, чтобы маршрут продолжал работать без обрыва."};
  }
  return NopayLastMinuteWords{"Less than 10 minutes of bonus time left",
                              "Keep your tested VPN route in 1 tap so it stays connected without interruption."};
}

NopayLastMinuteWords nopayLastMinuteWords(const toolkit::l10n::Localizations& texts, bool early,
                                          std::optional<std::int64_t> secondsLeft) {
  // An unknown time becomes 0, which is under the one-minute limit, so it leads to the
  // translations.
  if (std::optional<NopayLastMinuteWords> builtIn =
          nopayLastMinuteBuiltIn(early, secondsLeft.value_or(0), texts.languageCode())) {
    return *builtIn;
  }
  return {npTr(texts, "last_title"), npTr(texts, "last_text")};
}

}  // namespace korvel::app
