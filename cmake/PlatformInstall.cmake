# What `cmake --install` puts where, in three components that the Debian
# packages follow (cmake/PlatformPackage.cmake): runtime (the versioned
# shared library), development (headers, static library, the .so link, CMake
# package and pkg-config file) and tool (platformctl, its manual page and bash
# completion).
include(CMakePackageConfigHelpers)

install(TARGETS platform platform_static EXPORT platformTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS platformctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
if(TARGET platformctl_docs)
  install(FILES ${CMAKE_BINARY_DIR}/tools/platformctl/platformctl.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${CMAKE_BINARY_DIR}/tools/platformctl/platformctl.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME platformctl COMPONENT tool)
endif()
install(DIRECTORY include/libplatform DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT platformTargets NAMESPACE platform::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/platform COMPONENT development)

configure_package_config_file(cmake/platformConfig.cmake.in
  ${PROJECT_BINARY_DIR}/platformConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/platform)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/platformConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/platformConfig.cmake
  ${PROJECT_BINARY_DIR}/platformConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/platform COMPONENT development)

# The pkg-config file. An installed tree may be moved (`cmake --install
# --prefix`, a package unpacked wherever its user likes): the prefix is found
# from the .pc file's own folder. The Debian packages keep the plain /usr,
# which pkg-config leaves out of the flags it prints as a system folder.
# The C++ standard is not in Cflags: C++20 is the minimum, and a flag here
# would lower a user who builds with a later one.
file(RELATIVE_PATH pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
set(PLATFORM_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
set(PLATFORM_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
set(PLATFORM_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
if(PLATFORM_DEB_PACKAGE OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  # Folders given as absolute paths stay where they are named.
  set(PLATFORM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(PLATFORM_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(PLATFORM_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
endif()
# What a static link needs besides the library: the system's libraries.
set(PLATFORM_PC_CFLAGS_PRIVATE "")
if(WIN32)
  list(TRANSFORM PLATFORM_SYSTEM_LIBS PREPEND -l OUTPUT_VARIABLE system_libs)
  string(JOIN " " PLATFORM_PC_LIBS_PRIVATE ${system_libs})
  # The static library's callers import nothing, which the headers learn
  # from PLATFORM_STATIC (`pkg-config --static`, linked with -static so that
  # the linker takes libplatform.a, not the DLL's import library).
  set(PLATFORM_PC_CFLAGS_PRIVATE "\nCflags.private: -DPLATFORM_STATIC")
else()
  set(PLATFORM_PC_LIBS_PRIVATE "-ldl -lpthread")
endif()
configure_file(cmake/platform.pc.in ${PROJECT_BINARY_DIR}/platform.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/platform.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
