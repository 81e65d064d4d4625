#pragma once

// The policy's file of one network: "hybrid-policy-<key>.json" in the policy folder, the
// record as JSON ({"k","u","f","c","g":[{"e":[[{"s","t"}...],[...]]},...]}). A file is read
// with a size bound and the strict JSON reader; one that is too large, damaged, invalid or
// of another key reads as none. A write replaces the file durably through a temporary
// ".hybrid-policy-<random>" in the folder, then keeps the 32 newest policy files.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "native/draxo/pools/policy/hybrid_policy.h"

namespace korvel::core::pools {

// Far above the largest valid record (2 classes x 2 modes x 5 samples).
inline constexpr std::size_t policyFileMaxBytes = 64 * 1024;
inline constexpr std::string_view policyFilePrefix = "hybrid-policy-";

std::string policyFileName(std::string_view key);

std::optional<std::string> encodePolicyNet(const policyNet& net);
// The record when text is a valid record of key.
std::optional<policyNet> decodePolicyNet(std::string_view text, std::string_view key);

std::optional<policyNet> readPolicyFile(const std::filesystem::path& dir, const std::string& key);
// True when the file was replaced.
bool writePolicyFile(const std::filesystem::path& dir, const policyNet& net);
// Removes every policy file after the keep newest by modification time.
void prunePolicyFiles(const std::filesystem::path& dir, std::size_t keep);

}  // namespace korvel::core::pools
