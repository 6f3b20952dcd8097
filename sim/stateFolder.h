// Where the simulator keeps what outlives a process: its state file and its call log file.
// USBDLL_SIM_DIR if set (read at every use, so tests can switch folders), else the DLL's folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

std::wstring stateFilePath(std::wstring_view fileName);

// The whole file, or nullopt if it cannot be read (for example, it does not exist).
std::optional<std::string> readWholeFile(const std::wstring& path);

// Replaces the file in one step: a temporary file beside it, flushed, then renamed over it.
bool writeFileAtomically(const std::wstring& path, std::string_view bytes);

// Appends in one write, shared so that other processes can append and read at the same time.
bool appendToFile(const std::wstring& path, std::string_view bytes);

bool removeFile(const std::wstring& path);

}  // namespace sim
