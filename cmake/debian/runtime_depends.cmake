# Run by CPack once the packages' files are staged: the runtime package's Depends, read by
# dpkg-shlibdeps from what its libraries link. CPack's own reading is off for that package,
# since with it CPack adds maintainer scripts that call ldconfig, where Debian's libraries leave
# the cache to dpkg's ldconfig trigger.
set(root "${CPACK_TEMPORARY_DIRECTORY}/runtime")
file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${root}/*.so.*")
set(libraries "")
set(folders "")
foreach(candidate IN LISTS candidates)
  if(NOT IS_SYMLINK "${candidate}")
    list(APPEND libraries "${candidate}")
    get_filename_component(folder "${candidate}" DIRECTORY)
    list(APPEND folders "-l${folder}")
  endif()
endforeach()
if(NOT libraries)
  message(FATAL_ERROR "no libraries staged for the runtime package in ${root}")
endif()
list(REMOVE_DUPLICATES folders)

# dpkg-shlibdeps wants debian/control below its working folder; our own libraries, found beside
# each other, belong to no installed package and give no dependency.
set(work "${CPACK_TEMPORARY_DIRECTORY}/runtime-depends")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps ${folders} --ignore-missing-info -O ${libraries}
                WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE found ERROR_VARIABLE warnings
                RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT found MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${libraries}: ${warnings}")
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
