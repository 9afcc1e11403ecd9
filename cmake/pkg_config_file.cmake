# Writes zorrt.pc when installing, for the prefix of that install (`cmake --install --prefix`,
# or the packages' /usr): absolute folders let pkg-config leave out the system's own, and a
# program linked with the run path of libdir keeps working when the .pc file moves.
#   ZORRT_PC_TEMPLATE, ZORRT_PC_OUTPUT, ZORRT_PC_LIBDIR_RELATIVE, ZORRT_PC_INCLUDEDIR_RELATIVE,
#   PROJECT_DESCRIPTION, PROJECT_VERSION are set by the install rule.
function(zorrt_pc_folder relative out)
  if(IS_ABSOLUTE "${relative}")
    set(${out} "${relative}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

set(ZORRT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/+$" "\\1" ZORRT_PC_PREFIX "${ZORRT_PC_PREFIX}")  # no "//" in the paths
zorrt_pc_folder("${ZORRT_PC_LIBDIR_RELATIVE}" ZORRT_PC_LIBDIR)
zorrt_pc_folder("${ZORRT_PC_INCLUDEDIR_RELATIVE}" ZORRT_PC_INCLUDEDIR)
configure_file("${ZORRT_PC_TEMPLATE}" "${ZORRT_PC_OUTPUT}" @ONLY)
