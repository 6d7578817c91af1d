# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The -posix compilers are the ones
# with std::thread and friends, which Qt needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ZRV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZRV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZRV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZRV_MINGW_TRIPLE}-windres)

# Libraries and headers only from the Windows side; programs run at build time are the host's.
# Packages may come from anywhere: Qt for Windows lives outside the mingw root.
set(CMAKE_FIND_ROOT_PATH /usr/${ZRV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# What is compiled in (file names in messages, debug information) must not depend on where the
# source and the build folder lie, so that a build elsewhere gives the same bytes.
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/source -ffile-prefix-map=${CMAKE_BINARY_DIR}=/build")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
