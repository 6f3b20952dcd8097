/*
 * Copies a string from an address received in a message, asking VirtualQuery about each memory
 * region before reading it. An unreadable region gives nullopt, even when part of the text was
 * already collected.
 */
#include "notifications/callerText.h"

#include "device/libraryText.h"

namespace {

bool readable(const MEMORY_BASIC_INFORMATION& region) {
    constexpr DWORD readableProtection = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // A guard page keeps its ordinary read flag, yet touching it raises an exception, so
    // PAGE_GUARD is tested separately.
    return region.State == MEM_COMMIT && (region.Protect & readableProtection) &&
           !(region.Protect & (PAGE_GUARD | PAGE_NOACCESS));
}

}  // namespace

std::optional<std::string> readCallerText(LPARAM lParam) {
    const auto* at = reinterpret_cast<const char*>(lParam);
    std::string text;
    // Walk region by region, so a string that ends at a page boundary is still read whole.
    while (text.size() < LibraryTextCapacity) {
        MEMORY_BASIC_INFORMATION region{};
        if (!VirtualQuery(at, &region, sizeof region) || !readable(region)) return std::nullopt;
        // `at` may lie inside the region, so the end is counted from the region's base.
        const auto* end = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        for (; at < end && text.size() < LibraryTextCapacity; ++at) {
            if (*at == '\0') return text;
            text += *at;
        }
    }
    // Reached only when 255 bytes held no zero; they are returned as they are.
    return text;
}
