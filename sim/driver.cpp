/*
 * Runs the thread that owns the simulator's windows and carries what happens in the phone to the
 * outside. A wake message makes Driver empty the phone's queue of reports into the bound window,
 * then bring the panel and the ring timer in line with the latest state. The timer feeds ring
 * ticks back into the phone as ordinary changes. startDriverThread holds its caller until the
 * windows exist, and the thread then pumps messages with the DLL pinned in memory.
 */
#include "sim/driver.h"

#include <memory>
#include <string>
#include <thread>

#include "sim/panel.h"
#include "sim/phone.h"

namespace sim {

namespace {

constexpr UINT_PTR RingTimer = 1;
constexpr wchar_t DriverClass[] = L"BraskletSimDriver";

// USBDLL_SIM_RING_MS shortens the rings for tests; a ring repeats every 3 s otherwise.
UINT ringIntervalMs() {
    wchar_t text[16] = {};
    if (GetEnvironmentVariableW(L"USBDLL_SIM_RING_MS", text, 16) == 0) return 3000;
    // "250" gives 250 ms; "5", or a text that is no number and so reads as 0, falls back to 3000.
    long ms = wcstol(text, nullptr, 10);
    return ms >= 10 ? static_cast<UINT>(ms) : 3000;
}

class Driver {
public:
    explicit Driver(Phone& phone) : phone_(phone) {}

    void create() {
        HINSTANCE instance = nullptr;
        // Looks the module up by an address inside it, because a null name would give the
        // program's module instead of this DLL's. The reference count stays unchanged, so no
        // FreeLibrary is owed.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&startDriverThread), &instance);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Driver::windowProcedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = DriverClass;
        RegisterClassW(&windowClass);
        // `this` travels in the create parameters; windowProcedure stores it at WM_NCCREATE, and
        // until then messages get the default handling.
        window_ = CreateWindowExW(0, DriverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
        phone_.attachDriver(window_);
        panel_ = std::make_unique<Panel>(phone_, instance);
    }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<Driver*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Driver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_DRIVER_WAKE) {
            self->work();
            return 0;
        }
        if (self && message == WM_TIMER && wParam == RingTimer) {
            self->phone_.change([](PhoneCore& core) { core.ringTick(); });
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // Everything queued, in order, then the state on the panel, until nothing changes any more.
    void work() {
        // Handling a report may make the receiving window call the library again and so change the
        // phone once more. settleIfIdle therefore decides after each round: false means another
        // round.
        do {
            while (std::optional<Report> report = phone_.nextReport()) deliver(*report);
            if (std::optional<PhoneSnapshot> change = phone_.takeChange()) {
                panel_->show(*change);
                followRing(*change);
            }
        } while (!phone_.settleIfIdle());
    }

    void deliver(Report& report) {
        LPARAM lParam = report.lParam;
        if (report.callerText) {
            // The message carries only a pointer, so the text moves into a member that outlives
            // the report. A report without caller text keeps its own lParam and leaves the last
            // number in place.
            lastCaller_ = std::move(*report.callerText);
            lParam = reinterpret_cast<LPARAM>(lastCaller_.c_str());
        }
        SendMessageW(report.target, report.message, report.wParam, lParam);
    }

    void followRing(const PhoneSnapshot& change) {
        // A change within the same ring generation leaves the timer alone; restarting it each time
        // would push the next ring back. A new generation drops the old timer and starts one only
        // if there are rings.
        if (change.ringGeneration == ringGeneration_) return;
        ringGeneration_ = change.ringGeneration;
        KillTimer(window_, RingTimer);
        if (change.state.rings > 0) SetTimer(window_, RingTimer, ringIntervalMs(), nullptr);
    }

    Phone& phone_;
    HWND window_ = nullptr;
    std::unique_ptr<Panel> panel_;
    std::string lastCaller_;  // the caller number last sent, valid until the next ring
    unsigned ringGeneration_ = 0;
};

}  // namespace

// Must not be called from DllMain: a new thread cannot start running while the loader lock is
// held, so the wait at the end would never return. The phone must outlive the thread, which keeps
// a reference to it.
void startDriverThread(Phone& phone) {
    unique_handle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread([&phone, readyEvent = ready.get()] {
        // The thread runs the DLL's code until the process ends: keep the DLL loaded even when
        // its user calls FreeLibrary.
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&startDriverThread), &pinned);
        // Lives on this thread's stack because Windows delivers a window's messages to the thread
        // that created it.
        Driver driver(phone);
        driver.create();
        SetEvent(readyEvent);
        MSG message;
        // GetMessageW answers 0 for WM_QUIT and -1 for an error; both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }).detach();
    WaitForSingleObject(ready.get(), INFINITE);
}

}  // namespace sim
