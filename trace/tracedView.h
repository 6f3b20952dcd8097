// The window as the handlers see it, with what a message changes in it noted for the event log:
// every call passes on to the window; while a message is handled, each text, toggle state and
// status that actually changes is noted ("Button2 on", "Button2 "挂机"", "status bar "已连接"").
#pragma once

#include <string>
#include <vector>

#include "view/formView.h"

namespace trace {

class TracedView final : public FormView {
public:
    using ControlName = const char* (*)(ControlId id);  // the designer name

    TracedView(FormView& form, ControlName name) : form_(form), name_(name) {}

    HWND Handle() const override { return form_.Handle(); }
    std::wstring Text(ControlId id) const override { return form_.Text(id); }
    void SetText(ControlId id, std::wstring_view text) override;
    int Tag(ControlId id) const override { return form_.Tag(id); }
    void SetTag(ControlId id, int tag) override;
    bool Checked(ControlId id) const override { return form_.Checked(id); }
    void Focus(ControlId id) override { form_.Focus(id); }
    void SetStatus(std::wstring_view text) override;
    void SetSerialPanel(SerialPanel panel, std::wstring_view text) override { form_.SetSerialPanel(panel, text); }
    void ShowMessage(const std::wstring& text) override { form_.ShowMessage(text); }
    bool OpenWorkbook(std::wstring& fileName) override { return form_.OpenWorkbook(fileName); }

    // From here until takeChanges(), changes are noted.
    void startNoting();
    std::vector<std::string> takeChanges();

private:
    void note(std::string change);

    FormView& form_;
    ControlName name_;
    bool noting_ = false;
    std::vector<std::string> changes_;
};

}  // namespace trace
