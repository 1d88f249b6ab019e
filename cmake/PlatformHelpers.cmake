# platform_add_executable(NAME SOURCES... [LIBS ...])
# A program of the project that links the library's objects directly, so that
# it can reach internal headers (tests, benchmarks, fuzz targets).
function(platform_add_internal_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE platform_objects ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(MINGW)
    # Self-contained programs: no runtime DLLs to find when Wine runs them.
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
