/*
 * Loads usbdll.dll, calls the export the caller names with 0, and reports how far it got.
 */
#include "device/callByName.h"

#include "common/handles.h"
#include "device/usbdll.h"

CallByNameResult callLibraryFunctionByName(const char* name) {
    const unique_hmodule library(LoadLibraryA("usbdll.dll"));
    if (!library) return CallByNameResult::LibraryNotFound;
    // The cast is unchecked: the named export must really have HookControlFunction's signature.
    const auto function =
        reinterpret_cast<HookControlFunction>(reinterpret_cast<void*>(GetProcAddress(library.get(), name)));
    if (!function) return CallByNameResult::FunctionNotFound;
    function(0);
    return CallByNameResult::Called;
}
