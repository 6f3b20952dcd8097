// Owners for the few Windows handles the simulator keeps.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace sim {

template <typename Handle, auto Close>
struct HandleCloser {
    void operator()(Handle h) const noexcept {
        if (h) Close(h);
    }
};

template <typename Handle, auto Close>
using UniqueHandleOf = std::unique_ptr<std::remove_pointer_t<Handle>, HandleCloser<Handle, Close>>;

using UniqueHandle = UniqueHandleOf<HANDLE, CloseHandle>;  // events, threads
using UniqueFont = UniqueHandleOf<HFONT, DeleteObject>;
using UniqueWindow = UniqueHandleOf<HWND, DestroyWindow>;

// Files: CreateFile reports failure as INVALID_HANDLE_VALUE, not null.
class UniqueFile {
public:
    explicit UniqueFile(HANDLE h) : handle_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE get() const { return handle_.get(); }

private:
    UniqueHandle handle_;
};

}  // namespace sim
