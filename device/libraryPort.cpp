/*
 * Forwards the phone operations to the usbdll functions of the same names, passing arguments and
 * the int32_t result through untouched, so callers interpret the library's codes themselves.
 * Nothing is stored or checked here, and no order of calls is enforced. CallByName and Wait are
 * the exceptions: one goes through the lookup at run time, the other never reaches the library.
 */
#include "device/libraryPort.h"

#include "device/usbdll.h"

// The leading :: matters in these wrappers: without it the name would resolve to the member
// itself, which would call itself endlessly.
int32_t LibraryPort::InitDll() { return ::InitDll(); }
int32_t LibraryPort::BindWindow(HWND window) { return ::BindWindow(window); }
int32_t LibraryPort::UnBindWindow() { return ::UnBindWindow(); }
int32_t LibraryPort::StartDial(int32_t zero, const char* digits) { return ::StartDial(zero, digits); }
int32_t LibraryPort::setLocalRecord(int32_t zero, int32_t on) { return ::setLocalRecord(zero, on); }
int32_t LibraryPort::setTalkRecord(int32_t zero, int32_t on) { return ::setTalkRecord(zero, on); }
int32_t LibraryPort::setLeaveRecord(int32_t zero, int32_t on) { return ::setLeaveRecord(zero, on); }
int32_t LibraryPort::Bell(int32_t zero, int32_t on) { return ::Bell(zero, on); }
int32_t LibraryPort::SetDialTone(int32_t zero, int32_t on) { return ::SetDialTone(zero, on); }
int32_t LibraryPort::SetAutoAnswer(int32_t zero, int32_t on) { return ::SetAutoAnswer(zero, on); }
int32_t LibraryPort::Hold(int32_t zero, int32_t on) { return ::Hold(zero, on); }
int32_t LibraryPort::Mute(int32_t zero, int32_t on) { return ::Mute(zero, on); }
int32_t LibraryPort::Flash(int32_t zero, int32_t code) { return ::Flash(zero, code); }
int32_t LibraryPort::ZhuanBo(int32_t zero, int32_t code) { return ::ZhuanBo(zero, code); }
int32_t LibraryPort::SetFlashTime(int32_t zero, int32_t code) { return ::SetFlashTime(zero, code); }
int32_t LibraryPort::SetOutcode(int32_t zero, const char* code) { return ::SetOutcode(zero, code); }
int32_t LibraryPort::QueryPhoneStatus(int32_t zero) { return ::QueryPhoneStatus(zero); }
int32_t LibraryPort::StartRecordFile(int32_t zero, const char* fileName) { return ::StartRecordFile(zero, fileName); }
int32_t LibraryPort::StopRecordFile(int32_t zero) { return ::StopRecordFile(zero); }
// No length travels with the buffer, so it must hold LibraryTextCapacity bytes.
int32_t LibraryPort::GetSerialNo(int32_t zero, char* buffer) { return ::GetSerialNo(zero, buffer); }
int32_t LibraryPort::SetSerialNo(int32_t zero, const char* serial) { return ::SetSerialNo(zero, serial); }
CallByNameResult LibraryPort::CallByName(const char* name) { return callLibraryFunctionByName(name); }
// Sleep blocks the calling thread, so a window owned by that thread handles no messages meanwhile.
void LibraryPort::Wait(unsigned milliseconds) { Sleep(milliseconds); }
