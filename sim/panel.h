// The phone panel: the person's side of the phone. Shows the state live and lets a person ring,
// press keys, lift or replace the handset, mute, and unplug or plug the cable; each action goes
// through the phone like the real one, so the console hears it as the driver would report it.
// Created by the driver thread, hidden unless USBDLL_SIM_PANEL is 1.
#pragma once

#include <windows.h>

#include <string>

#include "common/handles.h"

namespace sim {

class Phone;
struct PhoneSnapshot;

class Panel {
public:
    Panel(Phone& phone, HINSTANCE instance);
    void show(const PhoneSnapshot& snapshot);

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void act(int controlId);
    void setSerialMemory();  // from the serial memory's edit and check box
    bool showing_ = false;   // while show() sets the controls
    void setText(int controlId, const std::wstring& text);

    Phone& phone_;
    unique_hfont font_;
    unique_hwnd window_;
};

}  // namespace sim
