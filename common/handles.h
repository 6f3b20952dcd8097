// Owned Win32 handles: one template, one line per handle type, nothing released by hand.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

template <typename Handle, auto Close>
struct HandleCloser {
    using pointer = Handle;
    void operator()(Handle h) const noexcept {
        if (h) Close(h);
    }
};

template <typename Handle, auto Close>
using unique_handle_of = std::unique_ptr<std::remove_pointer_t<Handle>, HandleCloser<Handle, Close>>;

using unique_handle = unique_handle_of<HANDLE, ::CloseHandle>;  // events, threads
using unique_hfont = unique_handle_of<HFONT, ::DeleteObject>;
using unique_hmodule = unique_handle_of<HMODULE, ::FreeLibrary>;
using unique_hwnd = unique_handle_of<HWND, ::DestroyWindow>;

// Files: CreateFile reports failure as INVALID_HANDLE_VALUE, not null.
class unique_file : public unique_handle {
public:
    unique_file() = default;
    explicit unique_file(HANDLE h) : unique_handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
};
