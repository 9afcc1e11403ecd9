# Debian packages, one per install component, as Debian ships a library: the runtime package
# named after the soname, the development package that depends on exactly that runtime, and the
# tool. `make package` configures with the prefix /usr and runs lintian on the result.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${ZORRT_PACKAGED_COMPONENTS})
set(CPACK_PACKAGE_NAME zorrt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package has a synopsis of its own, the first line of its description below; CPack puts
# the summary before it unless the summary is CPack's default one.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_CONTACT "${ZORRT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZORRT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZORRT_PACKAGE_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE zorrt)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# As Debian ships binaries: without their debugging information.
set(CPACK_STRIP_FILES ON)
# Debian's modes for what is installed, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Run-time dependencies (the decoders, libgcrypt, libstdc++...) are read from the binaries. Our own
# libraries are found in the build, and each package that links them depends on the runtime
# package of the same version (the component dependencies below).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/lib")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ZORRT_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The runtime's dependencies are read by cmake/debian/runtime_depends.cmake instead, and its
# shlibs file is our own, so that whatever links the libraries depends on it: both keep CPack
# from writing maintainer scripts that call ldconfig, where dpkg's ldconfig trigger refreshes the
# loader's cache, as for Debian's libraries.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/debian/runtime_depends.cmake")
set(shlibs "")
foreach(library IN ITEMS zorrt vq zorrtcrypto zorarchiver)
  get_target_property(soversion ${library} SOVERSION)
  string(APPEND shlibs
         "lib${library} ${soversion} ${ZORRT_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION})\n")
endforeach()
file(WRITE "${PROJECT_BINARY_DIR}/debian/shlibs" "${shlibs}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/triggers"
    "${PROJECT_BINARY_DIR}/debian/shlibs")
# "Multi-Arch: same" for the runtime, added by a script (CPack writes no such field).
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/debian/multi_arch.cmake")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${PROJECT_DESCRIPTION} (shared libraries)
libzorrt extracts Zor (zip) archives safely, reads files whole and decodes
those stored encoded with AES-256-GCM. This package holds it with its sibling
libraries libvq (messages and temporary files), libzorrtcrypto (keys and the
encoding) and libzorarchiver (extraction).")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${ZORRT_DEVELOPMENT_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# zorrt.h declares its handler type with Boost.Function.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS libboost-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS pkg-config)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${PROJECT_DESCRIPTION} (development files)
The headers of libzorrt and its sibling libraries, the CMake package
(find_package of zorrt, targets zorrt::zorrt and the siblings), the pkg-config
file and the links that the linker looks for, to build programs against
libzorrt.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${ZORRT_TOOL_PACKAGE})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "command-line tool for Zor archives and encoded files
zorrt lists and safely extracts Zor (zip) archives, reads files whole and
decodes those stored encoded, writes encoded files and key files, and prints
the version banner of encoded files, through libzorrt. With its manual page
and completions for bash and zsh.")

include(CPack)
