# Run paths of the installed binaries. In a folder the loader searches anyway (the packages of
# /usr, where the linker's own default folders are the loader's), they are dropped, as Debian
# ships libraries: a run path there only overrides the system's choice. Anywhere else (/opt/zorrt,
# a user's prefix) programs find the libraries relative to themselves, so the installed tree can
# move. The build tree keeps CMake's run paths either way.
if(WIN32 OR "${CMAKE_INSTALL_FULL_LIBDIR}" IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set(ZORRT_RELOCATABLE_INSTALL OFF)
  set(CMAKE_INSTALL_RPATH "")
else()
  set(ZORRT_RELOCATABLE_INSTALL ON)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
