/*
 * Keeps the serial in a one-line state file. Each load, save or removal takes one turn from
 * FileOrder and does its file access inside it, while parsing happens afterwards on the text
 * already read.
 */
#include "sim/serialStore.h"

#include "sim/fileOrder.h"
#include "sim/stateFolder.h"
#include "sim/textEscape.h"

namespace sim {

// The file holds one line, serial="..." with every byte outside 0x20..0x7E escaped.
static constexpr std::string_view serialKey = "serial=";

static std::wstring statePath() { return stateFilePath(L"usbdll-sim.state"); }

std::optional<std::string> loadSerial() {
    std::optional<std::string> file = FileOrder::instance().take().run([] { return readWholeFile(statePath()); });
    if (!file) return std::nullopt;
    std::string_view text = *file;
    size_t at = text.find(serialKey);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(at + serialKey.size());
    // Without a line break the rest of the file is the value. A break inside the serial is stored
    // escaped, so it cannot cut the value short.
    value = value.substr(0, value.find('\n'));
    return unquoteText(value);
}

bool saveSerial(std::string_view serial) {
    std::string line = std::string(serialKey) + quoteText(serial) + "\n";
    return FileOrder::instance().take().run([&] { return writeFileAtomically(statePath(), line); });
}

bool forgetSerial() {
    return FileOrder::instance().take().run([] { return removeFile(statePath()); });
}

}  // namespace sim
