# Windows build: the patcher stub, the Win32 unit tests, the test robot and
# the fake game executables, all PE32 for Wine.
# Warnings are errors in every build of the project's own code (googletest's
# sources, built here too, are exempted in win32_tests.cmake).
add_compile_options(-Wall -Wextra -Werror)
set(WIN32_LINK_FLAGS -static -static-libgcc -static-libstdc++ -s
    -Wl,--disable-reloc-section -Wl,--disable-dynamicbase)

add_library(orvane_core STATIC ${PORTABLE_SOURCES} ${CORE_WIN32_SOURCES})
# The apply's inner loop is built for speed, not size: its short copies must
# become vector moves rather than calls (SSE2, which the byte sum needs anyway).
set_source_files_properties(patch/delta_apply.cpp PROPERTIES COMPILE_OPTIONS "-O2;-msse2")
target_include_directories(orvane_core PUBLIC ${CMAKE_SOURCE_DIR})

add_library(orvane_win32 STATIC ${PATCHER_WIN32_SOURCES})
target_link_libraries(orvane_win32 PUBLIC orvane_core version comctl32)

# The files the resource script pulls in whole, which the build does not scan for.
set_source_files_properties(${PATCHER_RESOURCE_SOURCES} PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/resources/patcher.manifest;${CMAKE_SOURCE_DIR}/resources/orvane.ico;${CMAKE_SOURCE_DIR}/resources/progress.avi")

add_executable(OrvanePatch WIN32 ${PATCHER_ENTRY_SOURCES})
target_link_libraries(OrvanePatch PRIVATE orvane_win32)
# Sections at page boundaries in the file too: Wine then maps the image
# instead of reading all of it, so start-up does not grow with the package.
# Large-address aware: under a 64-bit kernel the process gets 4 GiB of address
# space instead of 2, room for a large package's view beside everything else.
target_link_options(OrvanePatch PRIVATE -mwindows ${WIN32_LINK_FLAGS} -Wl,--file-alignment=4096
  -Wl,--large-address-aware)

include(cmake/win32_tests.cmake)
