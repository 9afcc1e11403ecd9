# A Debian package of everything that is installed: the libraries with their sonames, the tool,
# the headers, the CMake package, the pkg-config file, the manual page and the completions.
# `make package` configures with the prefix /usr; dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorrt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "libzorrt and its sibling libraries libvq, libzorrtcrypto and libzorarchiver, with the zorrt
command-line tool: safe extraction and listing of Zor (zip) archives, reading and writing of
files encoded with AES-256-GCM, and the headers, CMake package and pkg-config file to build
against them.")
set(CPACK_PACKAGE_CONTACT "zorrt maintainers <zorrt@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# As Debian ships binaries: without their debugging information.
set(CPACK_STRIP_FILES ON)
# Run-time dependencies (libarchive, libgcrypt, libstdc++...) are read from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are in the package: dpkg-shlibdeps finds them there, not in another one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "${CMAKE_BINARY_DIR}/src" "${CMAKE_BINARY_DIR}/sibling/libvq"
    "${CMAKE_BINARY_DIR}/sibling/zorrtcrypto" "${CMAKE_BINARY_DIR}/sibling/zorarchiver")
# The headers need Boost's to be used; the libraries do not.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libboost-dev, pkg-config")
include(CPack)
