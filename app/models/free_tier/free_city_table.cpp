/*
 * Holds two fixed tables of location names, one by city code and one by country code, and finds
 * rows in them by a linear scan. A city row carries only its country's code, so a caller that
 * wants the country's name passes that code on to the second lookup. Both tables are compile-time
 * constants: lookups change no state, and a returned pointer stays valid for the whole run. A miss
 * gives a null pointer, which the caller must test before use.
 */
#include "app/models/free_tier/free_city_table.h"

#include <array>

namespace korvel::app {

namespace {

// Every country code used in kCities has its row here, so a country found through a city always
// resolves; a city added for a new country needs a row in this table too. The array size must
// follow the rows: too many rows do not compile, but too few do, and leave blank rows at the end
// whose empty code would match a search for the empty text. The Russian names are narrow strings,
// so their size() counts bytes, not letters.
constexpr std::array<FreeCountryName, 48> kCountries{{
    {"NL", "Netherlands", "Нидерланды"},  {"US", "United States", "США"},      {"RU", "Russia", "Россия"},
    {"DE", "Germany", "Германия"},         {"FI", "Finland", "Финляндия"},      {"HK", "Hong Kong", "Гонконг"},
    {"GB", "United Kingdom", "Великобритания"}, {"FR", "France", "Франция"},    {"SG", "Singapore", "Сингапур"},
    {"JP", "Japan", "Япония"},             {"PL", "Poland", "Польша"},          {"AT", "Austria", "Австрия"},
    {"CH", "Switzerland", "Швейцария"},    {"ES", "Spain", "Испания"},          {"IT", "Italy", "Италия"},
    {"SE", "Sweden", "Швеция"},            {"NO", "Norway", "Норвегия"},        {"DK", "Denmark", "Дания"},
    {"CZ", "Czechia", "Чехия"},            {"HU", "Hungary", "Венгрия"},        {"RO", "Romania", "Румыния"},
    {"BG", "Bulgaria", "Болгария"},        {"RS", "Serbia", "Сербия"},          {"TR", "Turkey", "Турция"},
    {"IL", "Israel", "Израиль"},           {"AE", "UAE", "ОАЭ"},                {"CA", "Canada", "Канада"},
    {"BR", "Brazil", "Бразилия"},          {"KR", "South Korea", "Южная Корея"}, {"IN", "India", "Индия"},
    {"AU", "Australia", "Австралия"},      {"KZ", "Kazakhstan", "Казахстан"},   {"AM", "Armenia", "Армения"},
    {"GE", "Georgia", "Грузия"},           {"AZ", "Azerbaijan", "Азербайджан"}, {"UZ", "Uzbekistan", "Узбекистан"},
    {"BY", "Belarus", "Беларусь"},         {"UA", "Ukraine", "Украина"},        {"LV", "Latvia", "Латвия"},
    {"LT", "Lithuania", "Литва"},          {"EE", "Estonia", "Эстония"},        {"IE", "Ireland", "Ирландия"},
    {"BE", "Belgium", "Бельгия"},          {"PT", "Portugal", "Португалия"},    {"GR", "Greece", "Греция"},
    {"IS", "Iceland", "Исландия"},         {"AL", "Albania", "Албания"},        {"MD", "Moldova", "Молдова"},
}};

// An alias is a full row of its own: "nyc", "ewr" and "jfk" each repeat New York with both names,
// so a changed name must be changed in every alias row. Codes are not always abbreviations of the
// name shown: "kiv" is Chisinau, while "iev" is Kyiv. Each code occurs once; a second row with the
// same code would never be found.
constexpr std::array<FreeCity, 76> kCities{{
    {"ams", "NL", "Amsterdam", "Амстердам"},     {"ein", "NL", "Eindhoven", "Эйндховен"},
    {"rtm", "NL", "Rotterdam", "Роттердам"},     {"atl", "US", "Atlanta", "Атланта"},
    {"chi", "US", "Chicago", "Чикаго"},          {"ord", "US", "Chicago", "Чикаго"},
    {"dal", "US", "Dallas", "Даллас"},           {"dfw", "US", "Dallas", "Даллас"},
    {"nyc", "US", "New York", "Нью-Йорк"},       {"ewr", "US", "New York", "Нью-Йорк"},
    {"jfk", "US", "New York", "Нью-Йорк"},       {"lax", "US", "Los Angeles", "Лос-Анджелес"},
    {"sjc", "US", "San Jose", "Сан-Хосе"},       {"sfo", "US", "San Francisco", "Сан-Франциско"},
    {"sea", "US", "Seattle", "Сиэтл"},           {"mia", "US", "Miami", "Майами"},
    {"ash", "US", "Ashburn", "Эшберн"},          {"iad", "US", "Ashburn", "Эшберн"},
    {"ovb", "RU", "Novosibirsk", "Новосибирск"}, {"mow", "RU", "Moscow", "Москва"},
    {"msk", "RU", "Moscow", "Москва"},           {"led", "RU", "Saint Petersburg", "Санкт-Петербург"},
    {"spb", "RU", "Saint Petersburg", "Санкт-Петербург"}, {"ekb", "RU", "Yekaterinburg", "Екатеринбург"},
    {"fra", "DE", "Frankfurt", "Франкфурт"},     {"ber", "DE", "Berlin", "Берлин"},
    {"muc", "DE", "Munich", "Мюнхен"},           {"hel", "FI", "Helsinki", "Хельсинки"},
    {"hkg", "HK", "Hong Kong", "Гонконг"},       {"lon", "GB", "London", "Лондон"},
    {"par", "FR", "Paris", "Париж"},             {"sin", "SG", "Singapore", "Сингапур"},
    {"sgp", "SG", "Singapore", "Сингапур"},      {"tok", "JP", "Tokyo", "Токио"},
    {"tyo", "JP", "Tokyo", "Токио"},             {"waw", "PL", "Warsaw", "Варшава"},
    {"vie", "AT", "Vienna", "Вена"},             {"zrh", "CH", "Zurich", "Цюрих"},
    {"mad", "ES", "Madrid", "Мадрид"},           {"mil", "IT", "Milan", "Милан"},
    {"sto", "SE", "Stockholm", "Стокгольм"},     {"arn", "SE", "Stockholm", "Стокгольм"},
    {"osl", "NO", "Oslo", "Осло"},               {"cph", "DK", "Copenhagen", "Копенгаген"},
    {"prg", "CZ", "Prague", "Прага"},            {"bud", "HU", "Budapest", "Будапешт"},
    {"buh", "RO", "Bucharest", "Бухарест"},      {"otp", "RO", "Bucharest", "Бухарест"},
    {"sof", "BG", "Sofia", "София"},             {"beg", "RS", "Belgrade", "Белград"},
    {"ist", "TR", "Istanbul", "Стамбул"},        {"tlv", "IL", "Tel Aviv", "Тель-Авив"},
    {"dxb", "AE", "Dubai", "Дубай"},             {"tor", "CA", "Toronto", "Торонто"},
    {"sao", "BR", "Sao Paulo", "Сан-Паулу"},     {"sel", "KR", "Seoul", "Сеул"},
    {"bom", "IN", "Mumbai", "Мумбаи"},           {"syd", "AU", "Sydney", "Сидней"},
    {"ala", "KZ", "Almaty", "Алматы"},           {"nqz", "KZ", "Astana", "Астана"},
    {"evn", "AM", "Yerevan", "Ереван"},          {"tbs", "GE", "Tbilisi", "Тбилиси"},
    {"bak", "AZ", "Baku", "Баку"},               {"tas", "UZ", "Tashkent", "Ташкент"},
    {"msq", "BY", "Minsk", "Минск"},             {"iev", "UA", "Kyiv", "Киев"},
    {"rix", "LV", "Riga", "Рига"},               {"vno", "LT", "Vilnius", "Вильнюс"},
    {"tll", "EE", "Tallinn", "Таллин"},          {"dub", "IE", "Dublin", "Дублин"},
    {"bru", "BE", "Brussels", "Брюссель"},       {"lis", "PT", "Lisbon", "Лиссабон"},
    {"ath", "GR", "Athens", "Афины"},            {"rek", "IS", "Reykjavik", "Рейкьявик"},
    {"tia", "AL", "Tirana", "Тирана"},           {"kiv", "MD", "Chisinau", "Кишинёв"},
}};

}  // namespace

// Compares the code as given, without trimming or case folding: "fra" finds Frankfurt, while "FRA"
// gives null. Aliases return different rows, so to see whether two codes mean one city, compare
// the names and country, not the pointers.
const FreeCity* freeCityOf(std::string_view code) {
  // The loop variable must be a reference: with a copy, the address returned below would point to
  // a local that is gone after the return.
  for (const FreeCity& city : kCities) {
    if (city.code == code) return &city;
  }
  return nullptr;
}

// Takes the countryCode of a city row as it stands: "dxb" leads to "AE", which gives "UAE" and
// "ОАЭ" here. City codes and country names are not accepted.
const FreeCountryName* freeCountryOf(std::string_view countryCode) {
  // Country codes are unique in the table, so rows may be reordered without changing a result. The
  // reference matters here for the same reason as in freeCityOf.
  for (const FreeCountryName& country : kCountries) {
    if (country.countryCode == countryCode) return &country;
  }
  return nullptr;
}

}  // namespace korvel::app
