// Keeps wine's desktop up for a whole test run. Wine closes the desktop (explorer.exe) a moment
// after its last windowed process ends, and the next windowed program starts it again, handing it
// its own output: CTest then waits on that test until the desktop closes, which under a run of
// window tests back to back is the end of the run. Started by the test script with its output
// elsewhere, this process holds the desktop from the first test to the last.
#include <windows.h>

int main() {
    GetDesktopWindow();
    Sleep(INFINITE);
}
