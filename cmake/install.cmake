include(CMakePackageConfigHelpers)

install(FILES include/zorrt.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES sibling/libvq.h sibling/zorrtcrypto.h sibling/zorarchiver.h
        DESTINATION ${ZORRT_SIBLING_INCLUDEDIR})

install(TARGETS zorrt vq zorrtcrypto zorarchiver zorrt_headers zorrt_sibling_headers
        EXPORT zorrtTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT zorrtTargets NAMESPACE zorrt:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zorrt)

configure_package_config_file(cmake/zorrtConfig.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/zorrtConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zorrt)
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/zorrtConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/zorrtConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/zorrtConfigVersion.cmake"
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zorrt)

file(RELATIVE_PATH ZORRT_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(cmake/zorrt.pc.in "${CMAKE_CURRENT_BINARY_DIR}/zorrt.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/zorrt.pc"
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

include(cmake/package.cmake)
