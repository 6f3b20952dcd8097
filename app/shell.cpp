#include "app/shell.h"

#include "view/consoleTexts.h"

void Shell::FormCreate() {
    phone_.InitDll();
    // The library needs a moment after InitDll before it takes a window to report to.
    phone_.Wait(200);
    phone_.BindWindow(form_.Handle());
}

void Shell::FormCloseQuery() { phone_.UnBindWindow(); }

void Shell::Button1Click() {
    if (form_.Tag(Button1) == FormView::ToggleOff) {
        form_.SetTag(Button1, FormView::ToggleOn);
        form_.SetText(Button1, console_texts::unbind);
        phone_.BindWindow(nullptr);
    } else {
        form_.SetTag(Button1, FormView::ToggleOff);
        form_.SetText(Button1, console_texts::bind);
        phone_.UnBindWindow();
    }
}
