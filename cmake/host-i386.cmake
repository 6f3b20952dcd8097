# The host's portable code as a static 32-bit (i386) Linux program, with a 4-byte size_t: run
# natively where the kernel runs 32-bit programs, else under qemu-i386-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/runs-32bit.sh kernel
  RESULT_VARIABLE no_32bit OUTPUT_QUIET)
if(no_32bit)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static)
endif()
set(BRASKLET_HOST32 ON)
