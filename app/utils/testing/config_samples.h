#pragma once

// Configuration texts the check tests build on: WireGuard keys of the right shape, a valid
// WireGuard and obfuscated WireGuard profile, a safe OpenVPN profile, and base64 of a text.

#include <string>
#include <string_view>

#include "lib/crypto/base64.h"

namespace korvel::app::samples {

// 32 bytes each in standard base64.
inline constexpr const char* kPrivateKey = "qXCZmO2yVbA3fw9gjgL9E0YbirwRMynr6AtOuZ9Ys6s=";
inline constexpr const char* kPublicKey = "0xqalJ3hM6atnT++vgUz9stxq5n5hFo/1Cxm4BudOJg=";
inline constexpr const char* kPresharedKey = "lDbzKYdqIAmZ7DRtwBwZlZwVwJXRiBpOli97ay9mr/Q=";
inline constexpr const char* kHeaderProtectionKey = "tRDJKDcu+jsD1dYCwcxpoA6AV7NeBQXHc651og+rlWI=";

// A WireGuard profile with one peer; the extra lines go at the end of each section.
inline std::string wireGuard(std::string_view interfaceExtra = "", std::string_view peerExtra = "") {
  return std::string("[Interface]\nPrivateKey = ") + kPrivateKey + "\nAddress = 10.66.0.2/32\nDNS = 10.66.0.1\n" +
         std::string(interfaceExtra) + "\n[Peer]\nPublicKey = " + kPublicKey +
         "\nAllowedIPs = 0.0.0.0/0\nEndpoint = 203.0.113.30:51820\n" + std::string(peerExtra);
}

// The obfuscation keys of a valid korvel profile, one per line.
inline std::string korvelKeys(std::string_view s1 = "15", std::string_view h2 = "1122334455-1122334999") {
  return "Jc = 5\nJmin = 10\nJmax = 50\nS1 = " + std::string(s1) + "\nS2 = 18\nS3 = 20\nS4 = 23\nH1 = 1020304050\nH2 = " +
         std::string(h2) + "\nH3 = 2233445566\nH4 = 3344556677\nHeaderProtectionKey = " + kHeaderProtectionKey + "\n";
}

inline std::string korvel(std::string_view replaceKeys = "", std::string_view extra = "", std::string_view peerExtra = "") {
  return wireGuard((replaceKeys.empty() ? korvelKeys() : std::string(replaceKeys)) + std::string(extra), peerExtra);
}

// A safe OpenVPN client profile; `extra` lines go before the inline blocks.
inline std::string openVpn(std::string_view extra = "") {
  return "client\ndev tun\nproto udp\nremote 203.0.113.30 1194 udp\nnobind\npersist-key\npersist-tun\n"
         "remote-cert-tls server\ncipher AES-256-GCM\nverb 3\n" +
         std::string(extra) + "<ca>\n-----BEGIN CERTIFICATE-----\nTUlJ\n-----END CERTIFICATE-----\n</ca>\n";
}

// Two self-signed certificates (P-256), made for these tests only.
inline const std::string kCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBhzCCAS2gAwIBAgIUeaQYLSAJEvSp8cnL+zTYE/Kvf/EwCgYIKoZIzj0EAwIw\n"
    "GTEXMBUGA1UEAwwOa29ydmVsLXRlc3QtY2EwHhcNMjYxMjE5MTIwNDM0WhcNMzYx\n"
    "MjE2MTIwNDM0WjAZMRcwFQYDVQQDDA5rb3J2ZWwtdGVzdC1jYTBZMBMGByqGSM49\n"
    "AgEGCCqGSM49AwEHA0IABDtiJybL8YZdMXWqlztg9grdeMTdXBJF+PntnAURHMZp\n"
    "DBEADpRVruqIspr7A/E+tngAapwMGchf5Ernc8mFZNSjUzBRMB0GA1UdDgQWBBT5\n"
    "ba+7+k0McXtzY2avzNnrQEb92zAfBgNVHSMEGDAWgBT5ba+7+k0McXtzY2avzNnr\n"
    "QEb92zAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIQCKCZwj7Vhd\n"
    "iIYLYIAkhtVtTuuWvFRizaIp0Bd8jMGA1gIgOFbK8PJe2M3kU50/lW2788mE7iDh\n"
    "DdaJhjMla9Feh3c=\n"
    "-----END CERTIFICATE-----\n";
inline const std::string kSecondCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBijCCATGgAwIBAgIUewfEd5FT/RNUFMBeEFtSOgbPe+owCgYIKoZIzj0EAwIw\n"
    "GzEZMBcGA1UEAwwQa29ydmVsLXRlc3QtY2EtMjAeFw0yNjEyMTkxMjA0MzRaFw0z\n"
    "NjEyMTYxMjA0MzRaMBsxGTAXBgNVBAMMEGtvcnZlbC10ZXN0LWNhLTIwWTATBgcq\n"
    "hkjOPQIBBggqhkjOPQMBBwNCAASdjTh74EjXv7pbCjBAXSF+vTgQ/MT8Sk7PzjaR\n"
    "I22SZLbOcL84kjID0A1H3UtktyKJMp14K2JtrZHe7lAtgXwoo1MwUTAdBgNVHQ4E\n"
    "FgQUZRvJAbGidqiK2alGCdAs6CAYJnEwHwYDVR0jBBgwFoAUZRvJAbGidqiK2alG\n"
    "CdAs6CAYJnEwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiAuge2n\n"
    "brAd+kL9eiJAFxQWUT3ZpqtHhkImutppLtD9tQIgELnBo1uFG8RwNGxL02tVyOpN\n"
    "f/IGF2yjT80skCDdq3U=\n"
    "-----END CERTIFICATE-----\n";

inline std::string base64(std::string_view text) { return crypto::base64Encode(crypto::asBytes(text)); }

}  // namespace korvel::app::samples
