# Run by CPack once the packages are made: the runtime package gets "Multi-Arch: same", so that
# its libraries for several architectures can be installed side by side (they lie in the
# architecture's own folder, and its other files are the same for every architecture). CPack's
# DEB generator of CMake 3.25 writes no such field, so the package is unpacked, its control file
# given the field after Architecture, and packed again by dpkg-deb.
set(runtime "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(name MATCHES "^${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME}_.*\\.deb$")
    set(runtime "${package}")
  endif()
endforeach()
if(NOT runtime)
  message(FATAL_ERROR
          "no ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} package among ${CPACK_PACKAGE_FILES}")
endif()

set(tree "${CPACK_TEMPORARY_DIRECTORY}/multi-arch")
file(REMOVE_RECURSE "${tree}")
execute_process(COMMAND dpkg-deb -R "${runtime}" "${tree}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg-deb could not unpack ${runtime}")
endif()
file(READ "${tree}/DEBIAN/control" control)
if(NOT control MATCHES "\nMulti-Arch:")
  string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" control
                       "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}" "${runtime}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not pack ${runtime} again")
  endif()
endif()
file(REMOVE_RECURSE "${tree}")
