/*
 * Maps an artefact kind and a file name to the texts of one file row, with plain string tests and
 * no state.
 */
#include "app/pages/protocol_configs/protocol_file_texts.h"

#include "lib/text/ascii_case.h"

namespace korvel::app {

// Kinds are matched exactly and with regard to case.
std::string_view protocolFileLabelKey(std::string_view kind) {
  if (kind == "client_png") return "protocol_file_qr";
  if (kind == "client_url_txt" || kind == "client_key_txt" || kind == "return_txt") return "protocol_file_link";
  if (kind == "credentials_json") return "protocol_file_credentials";
  if (kind == "ca_certificate" || kind == "ca_cert" || kind == "ca_crt") return "protocol_file_certificate";
  if (kind == "mobileconfig" || kind == "client_mobileconfig") return "protocol_file_mobileconfig";
  return "protocol_file_config";
}

std::string protocolFileTypeText(std::string_view sanitizedFileName) {
  const std::size_t dot = sanitizedFileName.rfind('.');
  // "korvel.peer1.conf" has its last dot at index 12, so substr(13) leaves "conf".
  return text::asciiUpper(dot == std::string_view::npos ? sanitizedFileName : sanitizedFileName.substr(dot + 1));
}

}  // namespace korvel::app
