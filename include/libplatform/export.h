// Symbol export for the library's public interface.
//
// The library is built with hidden visibility; everything callers may use is
// marked PLATFORM_API. Internal helpers stay out of the dynamic symbol table.
#pragma once

#if defined(_WIN32)
#if defined(PLATFORM_BUILDING_LIBRARY)
#define PLATFORM_API __declspec(dllexport)
#elif defined(PLATFORM_STATIC)
// Linked with the static library (or the library's objects): no import.
#define PLATFORM_API
#else
#define PLATFORM_API __declspec(dllimport)
#endif
#else
// Marks a name of the interface: the shared library exports it.
#define PLATFORM_API __attribute__((visibility("default")))
#endif
