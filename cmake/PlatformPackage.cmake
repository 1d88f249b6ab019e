# Debian packages made by CPack from the install components (scripts/package
# configures with -DPLATFORM_DEB_PACKAGE=ON and CMAKE_INSTALL_PREFIX=/usr):
#
#   libplatform<SOVERSION>  runtime      the shared library
#   libplatform-dev         development  headers, static library, CMake package, pkg-config file
#   platformctl             tool         the command-line tool, its manual page and bash completion
#
# The runtime package's name carries the SOVERSION, so an incompatible
# release installs beside the old one. Each package holds its copyright file
# and the changelog (packaging/deb/), whose top entry must name this version.

set(PLATFORM_DEB_RUNTIME libplatform${PROJECT_VERSION_MAJOR})
# The Maintainer field (and the changelog's trailer line) must hold an e-mail
# address; the project has none to publish, so it names a reserved domain that
# can reach nobody.
set(PLATFORM_DEB_CONTACT "libplatform developers <dev@libplatform.invalid>")

file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/deb/changelog PLATFORM_DEB_TOP LIMIT_COUNT 1)
if(NOT PLATFORM_DEB_TOP MATCHES "^libplatform \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/deb/changelog: the top entry must be for version ${PROJECT_VERSION} "
    "(found \"${PLATFORM_DEB_TOP}\"); add an entry for this release")
endif()
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/deb/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(pair "runtime;${PLATFORM_DEB_RUNTIME}" "development;libplatform-dev" "tool;platformctl")
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/copyright ${PROJECT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME libplatform)
set(CPACK_PACKAGE_VENDOR "libplatform developers")
set(CPACK_PACKAGE_CONTACT "${PLATFORM_DEB_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLATFORM_DEB_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SOURCE libplatform)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# platformctl's own library is found in the build tree; its dependency on
# the runtime package comes from the component dependency below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${PLATFORM_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # a shlibs file where a package has a shared library
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/deb/triggers)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "platform services library for the product family
Time stamps and time zones, UTF-8 and 16-bit text with Unicode case mapping,
paths, file and directory operations, change monitors, lock files, INI files,
version records, GUIDs, number parsing, natural ordering and hashing, with the
results and file formats of the family's Windows programs.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libplatform-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "platform services library for the product family (development files)
The C++20 headers, the static library, the CMake package
(find_package(platform)) and the pkg-config file (platform) for building
programs with libplatform.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME platformctl)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "command-line access to the platform services library
platformctl runs the library's services from a shell: time and time-zone
conversion, UTF-8 checks and case mapping, path validation, directory walks,
lock files, change monitoring, INI files and version records.")

include(CPack)
