#pragma once

// The answers of flow B's quiz with the words its events and plans carry. The text form is
// the type name, ".", and the member name ("NopayQuizEntry.notAsked"); reading a word back
// gives none for anything that is not exactly one of the words.
//
//   wireName(NopayQuizEntry::notAsked)        // "not_asked"
//   quizNetFromWire("wifi") == NopayQuizNet::wifi

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class NopayQuizPurpose { foreignAny, country, speed };
enum class NopayQuizDirect { yes, no, skipped };
enum class NopayQuizEntry { yes, no, skipped, notAsked };
enum class NopayQuizNet { mobile, wifi, both, skipped };

std::string_view wireName(NopayQuizPurpose value);
std::string_view wireName(NopayQuizDirect value);
std::string_view wireName(NopayQuizEntry value);
std::string_view wireName(NopayQuizNet value);

std::string toString(NopayQuizPurpose value);
std::string toString(NopayQuizDirect value);
std::string toString(NopayQuizEntry value);
std::string toString(NopayQuizNet value);

std::optional<NopayQuizPurpose> quizPurposeFromWire(std::optional<std::string_view> word);
std::optional<NopayQuizDirect> quizDirectFromWire(std::optional<std::string_view> word);
std::optional<NopayQuizEntry> quizEntryFromWire(std::optional<std::string_view> word);
std::optional<NopayQuizNet> quizNetFromWire(std::optional<std::string_view> word);

}  // namespace korvel::app
