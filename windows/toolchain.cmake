# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, for
# std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORRT_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZORRT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORRT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORRT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORRT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# What windows/dependencies.sh made: libarchive and GoogleTest in prefix/, Boost's headers alone
# in boost/.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORRT_WINDOWS_DEPS)
if(ZORRT_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZORRT_WINDOWS_DEPS}/prefix)
  list(APPEND CMAKE_PREFIX_PATH ${ZORRT_WINDOWS_DEPS}/prefix)
  set(Boost_INCLUDE_DIR ${ZORRT_WINDOWS_DEPS}/boost CACHE PATH "Boost headers for the target")
endif()
set(Boost_NO_BOOST_CMAKE ON)
set(PKG_CONFIG_EXECUTABLE ${ZORRT_MINGW_TRIPLE}-pkg-config CACHE FILEPATH "pkg-config of the target")
