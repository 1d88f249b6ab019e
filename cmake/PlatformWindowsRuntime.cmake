# The MinGW runtime DLLs that libplatform.dll and the programs linked with it
# load (the C++ runtime, the unwinder and the thread library). They are
# shared, not linked into each module, so that exceptions thrown in the DLL
# unwind through its callers. They are copied beside the programs of the
# build and installed beside the DLL.
if(NOT MINGW)
  return()
endif()
set(PLATFORM_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    # The compiler names only its own folder; the thread library lives in
    # the target's library folder.
    find_file(path_${dll} ${dll} PATHS /usr/${CMAKE_LIBRARY_ARCHITECTURE} ${CMAKE_FIND_ROOT_PATH}
      PATH_SUFFIXES lib bin NO_DEFAULT_PATH)
    set(path "${path_${dll}}")
  endif()
  if(EXISTS "${path}")
    list(APPEND PLATFORM_RUNTIME_DLLS "${path}")
  endif()
endforeach()
file(COPY ${PLATFORM_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
install(FILES ${PLATFORM_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
