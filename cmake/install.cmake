include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/gzip.cmake)

# Three install components, as Debian ships a library (cmake/package.cmake makes a package of
# each): "runtime" holds the shared libraries under their sonames, "development" what building
# against them needs (headers, CMake package, pkg-config file, the unversioned links), and "tool"
# the program with its manual page and completions (tools/CMakeLists.txt).
set(ZORRT_RUNTIME_PACKAGE libzorrt${PROJECT_VERSION_MAJOR})
set(ZORRT_DEVELOPMENT_PACKAGE libzorrt-dev)
set(ZORRT_TOOL_PACKAGE zorrt)

# Installed elsewhere than the loader's folders (cmake/run_path.cmake), programs find the
# libraries through CMAKE_INSTALL_RPATH and each library finds its siblings beside itself, so
# that the four load together from wherever they were installed or unpacked, and a program
# linked with a run path to their folder needs nothing more.
if(ZORRT_RELOCATABLE_INSTALL)
  set_target_properties(zorrt vq zorrtcrypto zorarchiver PROPERTIES INSTALL_RPATH "$ORIGIN")
  # The build lays them out as installed (CMakeLists.txt), so the install's run paths serve the
  # build as they are. An installed copy needs no edit then: for one, CMake ends the build's run
  # path with an empty entry, which the loader reads as the current folder.
  set_target_properties(zorrt vq zorrtcrypto zorarchiver PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  if(TARGET zorrt_tool)
    set_target_properties(zorrt_tool PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  endif()
endif()

install(FILES include/zorrt.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(FILES sibling/libvq.h sibling/zorrtcrypto.h sibling/zorarchiver.h
        DESTINATION ${ZORRT_SIBLING_INCLUDEDIR} COMPONENT development)

install(TARGETS zorrt vq zorrtcrypto zorarchiver zorrt_headers zorrt_sibling_headers
        EXPORT zorrtTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(EXPORT zorrtTargets NAMESPACE zorrt:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zorrt
        COMPONENT development)

configure_package_config_file(cmake/zorrtConfig.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/zorrtConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zorrt)
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/zorrtConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/zorrtConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/zorrtConfigVersion.cmake"
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zorrt COMPONENT development)

# zorrt.pc is written at install time, when the prefix is known (cmake/pkg_config_file.cmake).
set(pc_file "${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/zorrt.pc")
install(CODE "set(ZORRT_PC_TEMPLATE [[${PROJECT_SOURCE_DIR}/cmake/zorrt.pc.in]])
set(ZORRT_PC_OUTPUT [[${pc_file}]])
set(ZORRT_PC_LIBDIR_RELATIVE [[${CMAKE_INSTALL_LIBDIR}]])
set(ZORRT_PC_INCLUDEDIR_RELATIVE [[${CMAKE_INSTALL_INCLUDEDIR}]])
set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
set(PROJECT_VERSION [[${PROJECT_VERSION}]])
include([[${PROJECT_SOURCE_DIR}/cmake/pkg_config_file.cmake]])"
        COMPONENT development)
install(FILES "${pc_file}" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# Whoever builds the packages answers for them: Debian's DEBFULLNAME and DEBEMAIL (as dch reads
# them) give the default, -DZORRT_PACKAGE_MAINTAINER="Name <address>" another.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer "zorrt maintainers <zorrt-maintainers@example.org>")
endif()
set(ZORRT_PACKAGE_MAINTAINER "${maintainer}"
    CACHE STRING "Maintainer of the Debian packages, as \"Name <address>\"")
if(NOT ZORRT_PACKAGE_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "ZORRT_PACKAGE_MAINTAINER must read \"Name <address>\", not "
                      "\"${ZORRT_PACKAGE_MAINTAINER}\"")
endif()

# The Homepage field: the placeholder until whoever publishes the packages names their page.
set(ZORRT_PACKAGE_HOMEPAGE "https://zorrt.example.org/"
    CACHE STRING "Home page of the Debian packages, an http or https address")
if(NOT ZORRT_PACKAGE_HOMEPAGE MATCHES "^https?://[^/ ]+\\.[^/ ]+(/[^ ]*)?$")
  message(FATAL_ERROR "ZORRT_PACKAGE_HOMEPAGE must be an http or https address, not "
                      "\"${ZORRT_PACKAGE_HOMEPAGE}\"")
endif()

# Each package carries its copyright notice and the changelog of the release, dated by
# SOURCE_DATE_EPOCH when it is set so that a rebuild gives the same bytes.
string(TIMESTAMP ZORRT_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(cmake/debian/changelog.in "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog" @ONLY)
zorrt_gzip("${CMAKE_CURRENT_BINARY_DIR}/debian/changelog"
           "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz")
# The components that become packages (cmake/package.cmake makes one of each).
set(ZORRT_PACKAGED_COMPONENTS runtime development)
if(TARGET zorrt_tool)
  list(APPEND ZORRT_PACKAGED_COMPONENTS tool)
endif()
foreach(component IN LISTS ZORRT_PACKAGED_COMPONENTS)
  string(TOUPPER ${component} upper)
  install(FILES cmake/debian/copyright "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZORRT_${upper}_PACKAGE}
          COMPONENT ${component})
endforeach()

include(cmake/package.cmake)
