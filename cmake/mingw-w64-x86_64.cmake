# Cross toolchain: MinGW-w64 for x86-64 Windows, posix thread model (std::thread
# and std::mutex work), programs run under Wine for the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PW_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${PW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PW_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PW_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
