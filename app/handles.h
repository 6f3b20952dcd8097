// Owned Win32 handles: one line per handle type, nothing released by hand.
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

using unique_hfont = unique_handle_of<HFONT, ::DeleteObject>;
using unique_hmodule = unique_handle_of<HMODULE, ::FreeLibrary>;
using unique_hwnd = unique_handle_of<HWND, ::DestroyWindow>;
