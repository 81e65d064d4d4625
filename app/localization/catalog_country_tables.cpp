/*
 * Holds the built-in country names as constexpr arrays of string views on literals, and the linear
 * lookups over them. A code is looked up in the country table for English, Russian and Chinese,
 * and in the further table for a row that furtherName then reads by language. Both finders compare
 * bytes exactly, so callers must trim and lower-case the code first. Results are pointers to, or
 * views of, static data: they stay valid for the whole run and nobody frees them. A failed lookup
 * is a null pointer or an empty optional, and choosing a fallback name is left to the caller.
 */
#include "app/localization/catalog_country_tables.h"

namespace korvel::app::catalog {

namespace {

// The rows are not strictly sorted by code ("al" stands before "ae"), so a lookup has to scan and
// cannot use a binary search. The size 48 is repeated in countries() and in the header and must
// change with the rows. A size larger than the number of rows still compiles and leaves trailing
// rows with empty fields, while one too small does not compile. The English column is shown to
// users and also matched by the reverse lookup, so rewording a name changes which input finds its
// code.
constexpr std::array<CountryRow, 48> kCountries = {{
    {"al", "Albania", "Албания", "阿尔巴尼亚"},
    {"ae", "UAE", "ОАЭ", "阿联酋"},
    {"am", "Armenia", "Армения", "亚美尼亚"},
    {"at", "Austria", "Австрия", "奥地利"},
    {"au", "Australia", "Австралия", "澳大利亚"},
    {"az", "Azerbaijan", "Азербайджан", "阿塞拜疆"},
    {"be", "Belgium", "Бельгия", "比利时"},
    {"bg", "Bulgaria", "Болгария", "保加利亚"},
    {"br", "Brazil", "Бразилия", "巴西"},
    {"ca", "Canada", "Канада", "加拿大"},
    {"ch", "Switzerland", "Швейцария", "瑞士"},
    {"cn", "China", "Китай", "中国"},
    {"cy", "Cyprus", "Кипр", "塞浦路斯"},
    {"cz", "Czechia", "Чехия", "捷克"},
    {"de", "Germany", "Германия", "德国"},
    {"dk", "Denmark", "Дания", "丹麦"},
    {"ee", "Estonia", "Эстония", "爱沙尼亚"},
    {"es", "Spain", "Испания", "西班牙"},
    {"fi", "Finland", "Финляндия", "芬兰"},
    {"fr", "France", "Франция", "法国"},
    {"gb", "United Kingdom", "Великобритания", "英国"},
    {"ge", "Georgia", "Грузия", "格鲁吉亚"},
    {"gr", "Greece", "Греция", "希腊"},
    {"hk", "Hong Kong", "Гонконг", "香港"},
    {"hu", "Hungary", "Венгрия", "匈牙利"},
    {"ie", "Ireland", "Ирландия", "爱尔兰"},
    {"il", "Israel", "Израиль", "以色列"},
    {"in", "India", "Индия", "印度"},
    {"is", "Iceland", "Исландия", "冰岛"},
    {"it", "Italy", "Италия", "意大利"},
    {"jp", "Japan", "Япония", "日本"},
    {"kz", "Kazakhstan", "Казахстан", "哈萨克斯坦"},
    {"lt", "Lithuania", "Литва", "立陶宛"},
    {"lu", "Luxembourg", "Люксембург", "卢森堡"},
    {"lv", "Latvia", "Латвия", "拉脱维亚"},
    {"md", "Moldova", "Молдова", "摩尔多瓦"},
    {"nl", "Netherlands", "Нидерланды", "荷兰"},
    {"no", "Norway", "Норвегия", "挪威"},
    {"pl", "Poland", "Польша", "波兰"},
    {"pt", "Portugal", "Португалия", "葡萄牙"},
    {"ro", "Romania", "Румыния", "罗马尼亚"},
    {"rs", "Serbia", "Сербия", "塞尔维亚"},
    {"ru", "Russia", "Россия", "俄罗斯"},
    {"se", "Sweden", "Швеция", "瑞典"},
    {"sg", "Singapore", "Сингапур", "新加坡"},
    {"tr", "Türkiye", "Турция", "土耳其"},
    {"ua", "Ukraine", "Украина", "乌克兰"},
    {"us", "United States", "США", "美国"},
}};

// Columns: ar, pt, es, de, fr, tr, it, id, ur.
constexpr std::array<FurtherRow, 34> kFurther = {{
    {"nl", {"هولندا", "Países Baixos", "Países Bajos", "Niederlande", "Pays-Bas", "Hollanda", "Paesi Bassi", "Belanda", "نیدرلینڈز"}},
    {"us", {"الولايات المتحدة", "Estados Unidos", "Estados Unidos", "USA", "États-Unis", "ABD", "Stati Uniti", "Amerika Serikat", "امریکہ"}},
    {"jp", {"اليابان", "Japão", "Japón", "Japan", "Japon", "Japonya", "Giappone", "Jepang", "جاپان"}},
    {"ch", {"سويسرا", "Suíça", "Suiza", "Schweiz", "Suisse", "İsviçre", "Svizzera", "Swiss", "سوئٹزرلینڈ"}},
    {"gb", {"المملكة المتحدة", "Reino Unido", "Reino Unido", "Großbritannien", "Royaume-Uni", "Birleşik Krallık", "Regno Unito", "Inggris", "برطانیہ"}},
    {"fi", {"فنلندا", "Finlândia", "Finlandia", "Finnland", "Finlande", "Finlandiya", "Finlandia", "Finlandia", "فن لینڈ"}},
    {"cz", {"التشيك", "Chéquia", "Chequia", "Tschechien", "Tchéquie", "Çekya", "Cechia", "Ceko", "چیکیا"}},
    {"es", {"إسبانيا", "Espanha", "España", "Spanien", "Espagne", "İspanya", "Spagna", "Spanyol", "سپین"}},
    {"fr", {"فرنسا", "França", "Francia", "Frankreich", "France", "Fransa", "Francia", "Prancis", "فرانس"}},
    {"no", {"النرويج", "Noruega", "Noruega", "Norwegen", "Norvège", "Norveç", "Norvegia", "Norwegia", "ناروے"}},
    {"it", {"إيطاليا", "Itália", "Italia", "Italien", "Italie", "İtalya", "Italia", "Italia", "اٹلی"}},
    {"de", {"ألمانيا", "Alemanha", "Alemania", "Deutschland", "Allemagne", "Almanya", "Germania", "Jerman", "جرمنی"}},
    {"ie", {"أيرلندا", "Irlanda", "Irlanda", "Irland", "Irlande", "İrlanda", "Irlanda", "Irlandia", "آئرلینڈ"}},
    {"in", {"الهند", "Índia", "India", "Indien", "Inde", "Hindistan", "India", "India", "بھارت"}},
    {"lv", {"لاتفيا", "Letónia", "Letonia", "Lettland", "Lettonie", "Letonya", "Lettonia", "Latvia", "لٹویا"}},
    {"ca", {"كندا", "Canadá", "Canadá", "Kanada", "Canada", "Kanada", "Canada", "Kanada", "کینیڈا"}},
    {"se", {"السويد", "Suécia", "Suecia", "Schweden", "Suède", "İsveç", "Svezia", "Swedia", "سویڈن"}},
    {"cn", {"الصين", "China", "China", "China", "Chine", "Çin", "Cina", "Tiongkok", "چین"}},
    {"sg", {"سنغافورة", "Singapura", "Singapur", "Singapur", "Singapour", "Singapur", "Singapore", "Singapura", "سنگاپور"}},
    {"pt", {"البرتغال", "Portugal", "Portugal", "Portugal", "Portugal", "Portekiz", "Portogallo", "Portugal", "پرتگال"}},
    {"tr", {"تركيا", "Turquia", "Turquía", "Türkei", "Turquie", "Türkiye", "Turchia", "Turki", "ترکیہ"}},
    {"bg", {"بلغاريا", "Bulgária", "Bulgaria", "Bulgarien", "Bulgarie", "Bulgaristan", "Bulgaria", "Bulgaria", "بلغاریہ"}},
    {"ae", {"الإمارات", "Emirados Árabes Unidos", "Emiratos Árabes Unidos", "VAE", "Émirats arabes unis", "BAE", "Emirati Arabi Uniti", "Uni Emirat Arab", "متحدہ عرب امارات"}},
    {"pl", {"بولندا", "Polónia", "Polonia", "Polen", "Pologne", "Polonya", "Polonia", "Polandia", "پولینڈ"}},
    {"ru", {"روسيا", "Rússia", "Rusia", "Russland", "Russie", "Rusya", "Russia", "Rusia", "روس"}},
    {"al", {"ألبانيا", "Albânia", "Albania", "Albanien", "Albanie", "Arnavutluk", "Albania", "Albania", "البانیہ"}},
    {"gr", {"اليونان", "Grécia", "Grecia", "Griechenland", "Grèce", "Yunanistan", "Grecia", "Yunani", "یونان"}},
    {"dk", {"الدنمارك", "Dinamarca", "Dinamarca", "Dänemark", "Danemark", "Danimarka", "Danimarca", "Denmark", "ڈنمارک"}},
    {"lt", {"ليتوانيا", "Lituânia", "Lituania", "Litauen", "Lituanie", "Litvanya", "Lituania", "Lituania", "لتھوینیا"}},
    {"at", {"النمسا", "Áustria", "Austria", "Österreich", "Autriche", "Avusturya", "Austria", "Austria", "آسٹریا"}},
    {"be", {"بلجيكا", "Bélgica", "Bélgica", "Belgien", "Belgique", "Belçika", "Belgio", "Belgia", "بیلجیم"}},
    {"ro", {"رومانيا", "Roménia", "Rumanía", "Rumänien", "Roumanie", "Romanya", "Romania", "Rumania", "رومانیہ"}},
    {"ua", {"أوكرانيا", "Ucrânia", "Ucrania", "Ukraine", "Ukraine", "Ukrayna", "Ucraina", "Ukraina", "یوکرین"}},
    {"hk", {"هونغ كونغ", "Hong Kong", "Hong Kong", "Hongkong", "Hong Kong", "Hong Kong", "Hong Kong", "Hong Kong", "ہانگ کانگ"}},
}};

// English names that differ from the country table's own spelling: that table says "UAE",
// "Türkiye" and "Czechia", so "united arab emirates", "turkey" and "czech republic" need rows
// here. The names must be written in lower case, because the reverse lookup lower-cases its input
// but compares these as they stand. Each code has to exist in the country table.
constexpr std::array<EnglishAlias, 9> kAliases = {{
    {"united arab emirates", "ae"},
    {"united states of america", "us"},
    {"usa", "us"},
    {"uk", "gb"},
    {"great britain", "gb"},
    {"turkey", "tr"},
    {"czech republic", "cz"},
    {"the netherlands", "nl"},
    {"holland", "nl"},
}};

}  // namespace

// Returns the first row with this code, so a second row with the same code would never be reached.
// " US " or "US" finds nothing here; "us" does.
const CountryRow* findCountry(std::string_view lowerCode) {
  for (const CountryRow& row : kCountries) {
    // The loop variable is a reference, so this is the address of the table's own element and not
    // of a copy that ends with the loop.
    if (row.code == lowerCode) return &row;
  }
  // Null is an ordinary answer, for example for "kr", and callers test for it before reading a
  // column.
  return nullptr;
}

// Works like findCountry on the smaller table. A country may be known there and still have no row
// here: "am" gives Armenia from findCountry and null from this one.
const FurtherRow* findFurther(std::string_view lowerCode) {
  for (const FurtherRow& row : kFurther) {
    if (row.code == lowerCode) return &row;
  }
  // A null here means only that the nine further languages have no name for the country; the
  // English name may still exist.
  return nullptr;
}

// Turns the language into a column index and reads that column of the row. The language must
// already be a bare lower-case subtag: "pt" matches, "pt-BR" does not.
std::optional<std::string_view> furtherName(const FurtherRow& row, std::string_view language) {
  for (std::size_t i = 0; i < kFurtherLanguages.size(); ++i) {
    // The same index serves both arrays, which have nine entries each. For "es" the index is 2, so
    // the "nl" row gives "Países Bajos". Reordering the languages without reordering every row's
    // names would return names in the wrong language.
    if (kFurtherLanguages[i] == language) return row.names[i];
  }
  // Reached for English, Russian and Chinese too, since they have no column here.
  return std::nullopt;
}

// These hand out references to the arrays themselves, without copying. The sizes are part of the
// return types, so a changed row count must be carried through here as well as in the header.
const std::array<CountryRow, 48>& countries() { return kCountries; }
const std::array<FurtherRow, 34>& furtherLanguages() { return kFurther; }
const std::array<EnglishAlias, 9>& englishAliases() { return kAliases; }

}  // namespace korvel::app::catalog
