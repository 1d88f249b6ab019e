include(CMakePackageConfigHelpers)

install(TARGETS platform platform_static EXPORT platformTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS platformctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/libplatform DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT platformTargets NAMESPACE platform::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/platform)

configure_package_config_file(cmake/platformConfig.cmake.in
  ${PROJECT_BINARY_DIR}/platformConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/platform)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/platformConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/platformConfig.cmake
  ${PROJECT_BINARY_DIR}/platformConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/platform)

# What a static link needs besides the library: the system's libraries.
if(WIN32)
  list(TRANSFORM PLATFORM_SYSTEM_LIBS PREPEND -l OUTPUT_VARIABLE system_libs)
  string(JOIN " " PLATFORM_PC_LIBS_PRIVATE ${system_libs})
else()
  set(PLATFORM_PC_LIBS_PRIVATE "-ldl -lpthread")
endif()
configure_file(cmake/platform.pc.in ${PROJECT_BINARY_DIR}/platform.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/platform.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
