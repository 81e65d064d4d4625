/*
 * Turns each quiz answer into its wire word and text form, and reads wire words back, from one
 * table per enumeration. Writing finds the row by member and reading finds it by word, so what
 * wireName produces the matching reader accepts. The tables are compile-time constants over string
 * literals, so returned views stay valid for the whole run and no state changes here.
 */
#include "app/features/nopay/models/enums/nopay_quiz_words.h"

#include <array>

#include "app/features/nopay/models/enums/nopay_wire_table.h"

namespace korvel::app {
namespace {

using detail::WireRow;

constexpr std::array<WireRow<NopayQuizPurpose>, 3> kPurposes{{
    {NopayQuizPurpose::foreignAny, "foreign_any", "foreignAny"},
    {NopayQuizPurpose::country, "country", "country"},
    {NopayQuizPurpose::speed, "speed", "speed"},
}};
// Shares "yes", "no" and "skipped" with kEntries but has no "not_asked" row, so quizDirectFromWire
// gives none for that word while quizEntryFromWire gives notAsked.
constexpr std::array<WireRow<NopayQuizDirect>, 3> kDirects{{
    {NopayQuizDirect::yes, "yes", "yes"},
    {NopayQuizDirect::no, "no", "no"},
    {NopayQuizDirect::skipped, "skipped", "skipped"},
}};
constexpr std::array<WireRow<NopayQuizEntry>, 4> kEntries{{
    {NopayQuizEntry::yes, "yes", "yes"},
    {NopayQuizEntry::no, "no", "no"},
    {NopayQuizEntry::skipped, "skipped", "skipped"},
    {NopayQuizEntry::notAsked, "not_asked", "notAsked"},
}};
constexpr std::array<WireRow<NopayQuizNet>, 4> kNets{{
    {NopayQuizNet::mobile, "mobile", "mobile"},
    {NopayQuizNet::wifi, "wifi", "wifi"},
    {NopayQuizNet::both, "both", "both"},
    {NopayQuizNet::skipped, "skipped", "skipped"},
}};

}  // namespace

std::string_view wireName(NopayQuizPurpose value) { return detail::wireRow(kPurposes, value).word; }
std::string_view wireName(NopayQuizDirect value) { return detail::wireRow(kDirects, value).word; }
std::string_view wireName(NopayQuizEntry value) { return detail::wireRow(kEntries, value).word; }
std::string_view wireName(NopayQuizNet value) { return detail::wireRow(kNets, value).word; }

// The type name is passed as plain text and has to be kept equal to the enumeration's name by
// hand. The member part comes from the row's name, not its word: notAsked gives
// "NopayQuizEntry.notAsked".
std::string toString(NopayQuizPurpose value) { return detail::wireText("NopayQuizPurpose", kPurposes, value); }
std::string toString(NopayQuizDirect value) { return detail::wireText("NopayQuizDirect", kDirects, value); }
std::string toString(NopayQuizEntry value) { return detail::wireText("NopayQuizEntry", kEntries, value); }
std::string toString(NopayQuizNet value) { return detail::wireText("NopayQuizNet", kNets, value); }

std::optional<NopayQuizPurpose> quizPurposeFromWire(std::optional<std::string_view> word) {
  return detail::wireMember(kPurposes, word);
}
std::optional<NopayQuizDirect> quizDirectFromWire(std::optional<std::string_view> word) {
  return detail::wireMember(kDirects, word);
}
std::optional<NopayQuizEntry> quizEntryFromWire(std::optional<std::string_view> word) {
  return detail::wireMember(kEntries, word);
}
std::optional<NopayQuizNet> quizNetFromWire(std::optional<std::string_view> word) {
  return detail::wireMember(kNets, word);
}

}  // namespace korvel::app
