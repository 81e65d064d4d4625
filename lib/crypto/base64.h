#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/crypto/bytes.h"

namespace korvel::crypto {

// The two alphabets: Standard uses '+' and '/', Url uses '-' and '_' (safe in URLs and
// file names). Both pad with '='.
enum class Base64Alphabet { Standard, Url };

// Whether encoding writes the trailing '=' characters.
enum class Base64Padding { With, Without };

// Whether decoding accepts a text whose trailing '=' characters have been left out.
enum class MissingPadding { Refuse, Accept };

std::string base64Encode(ByteView bytes, Base64Alphabet alphabet = Base64Alphabet::Standard,
                         Base64Padding padding = Base64Padding::With);

// Strict decoding (libsodium). Answers std::nullopt for:
//  - any character outside the chosen alphabet (the other alphabet's '+' '/' or '-' '_',
//    whitespace and line breaks included);
//  - padding that is wrong: '=' anywhere but at the end, too few or too many '=', or any
//    character after them;
//  - missing padding, unless MissingPadding::Accept; then the text must carry either all
//    of its '=' or none of them ("Zg==" and "Zg" pass, "Zg=" does not);
//  - a length no encoding can have (one character left over in the last group);
//  - non-canonical trailing bits: the unused low bits of the last character must be zero,
//    so every byte string has exactly one accepted text per padding form ("Zg==" decodes,
//    "Zh==" does not).
// The empty text decodes to no bytes.
std::optional<Bytes> base64Decode(std::string_view text, Base64Alphabet alphabet = Base64Alphabet::Standard,
                                  MissingPadding missingPadding = MissingPadding::Refuse);

// Reads the standard and the URL-safe alphabet alike, even mixed in one text; otherwise as
// base64Decode with the '=' fill required.
std::optional<Bytes> base64DecodeEitherAlphabet(std::string_view text);

// The forgiving form that pasted texts and texts carried in URLs come in: percent escapes of
// base64 characters and of '=' ("%2B", "%3d") are undone, both alphabets are read, and a
// missing '=' fill is added. Fails, as base64Decode does, for a length no encoding can have,
// a wrong '=' run, non-canonical trailing bits, any other character or any other escape.
std::optional<Bytes> base64DecodeNormalized(std::string_view text);

}  // namespace korvel::crypto
