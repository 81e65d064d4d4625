#pragma once

// How the configuration files page names one file: the translation key of what the file is,
// by its artefact kind, and its type, the end of its safe file name in capitals.
//
//   tr(protocolFileLabelKey("client_url_txt"));     // "protocol_file_link"
//   protocolFileTypeText("korvel-client.ovpn");     // "OVPN"; "README" for "readme"

#include <string>
#include <string_view>

namespace korvel::app {

// "protocol_file_qr", "protocol_file_link", "protocol_file_credentials",
// "protocol_file_certificate", "protocol_file_mobileconfig", else "protocol_file_config".
std::string_view protocolFileLabelKey(std::string_view kind);

// The part after the last "." in ASCII capitals; the whole name in capitals when it has no dot.
std::string protocolFileTypeText(std::string_view sanitizedFileName);

}  // namespace korvel::app
