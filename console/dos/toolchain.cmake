# Cross-building for DOS: Debian's own g++ in its 16-bit mode (32-bit code
# with operand-size prefixes, which runs in real mode on a 386 or later),
# freestanding, linked by our own script into a flat .COM image.
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=console/dos/toolchain.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# No test program can be linked before our own start stub exists.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(QUORVANTELIS_PLATFORM dos CACHE STRING "" FORCE)
set(QUORVANTELIS_TESTS OFF CACHE BOOL "" FORCE)
set(QUORVANTELIS_STATIC_CXX_RUNTIME OFF CACHE BOOL "" FORCE)
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "")

# -march=i386: nothing newer than the 386 (a cmov or fcomi hangs dosbox).
# No exceptions, RTTI, guards or unwind tables: there is no C++ runtime.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
-fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables -fno-threadsafe-statics \
-fno-use-cxa-atexit -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -no-pie -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none \
-Wl,-T,${CMAKE_CURRENT_LIST_DIR}/com.ld")
