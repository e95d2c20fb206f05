#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Writes the journal of the undo manifest `manifest` as a clean or undo of
// the program leaves it when it is cut short: `header`, then `lines`, each
// whole. False when it cannot be written (or one is there already).
bool writeJournal(const std::filesystem::path& manifest, const nlohmann::json& header,
                  const std::vector<nlohmann::json>& lines);

// The header of a clean's journal whose history entry is `entry`.
nlohmann::json cleanHeader(const std::string& entry);
