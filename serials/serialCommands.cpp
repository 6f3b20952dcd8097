// Reading the phone's serial number and writing serial numbers from the workbook.
#include <memory>

#include "../app/form.h"
#include "../device/libraryText.h"
#include "../device/usbdll.h"

void TForm1::Button8Click() {
    const auto buffer = std::make_unique<char[]>(LibraryTextBufferSize);
    if (GetSerialNo(0, buffer.get()) == 0)
        SetText(Label8, L"当前话机序列号：" + fromAnsi(textInBuffer(buffer.get(), LibraryTextBufferSize)));
    else
        SetText(Label8, L"返回序列号失败!-1");
}

void TForm1::Button21Click() { throw std::runtime_error("工作簿功能尚未完成"); }
void TForm1::Button7Click() { throw std::runtime_error("工作簿功能尚未完成"); }
void TForm1::LoadNextSerial() {}
