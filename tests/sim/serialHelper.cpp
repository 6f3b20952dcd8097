// A second process using the simulated library in the same state folder (USBDLL_SIM_DIR is
// inherited): `set <serial>` writes the serial number, `get <file>` writes the serial number
// read into <file>. Exit code 0 on success, 1 when the library refuses, 2 on bad arguments.
#include <cstdio>
#include <cstring>

#include "device/usbdll.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    if (std::strcmp(argv[1], "set") == 0) return SetSerialNo(0, argv[2]) == 0 ? 0 : 1;
    if (std::strcmp(argv[1], "get") != 0) return 2;
    char buffer[255];
    if (GetSerialNo(0, buffer) != 0) return 1;
    FILE* answer = std::fopen(argv[2], "wb");
    if (!answer) return 2;
    std::fputs(buffer, answer);
    std::fclose(answer);
    return 0;
}
