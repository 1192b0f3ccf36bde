# Win32 unit tests under Wine, the test robot and the fake game executables.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
option(ORVANE_WINE_UNIT_TESTS "Build the Win32 unit tests" ON)
if(ORVANE_WINE_UNIT_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # googletest is not ours: its warnings are not errors here.
  target_compile_options(gtest PRIVATE -Wno-error)
  target_compile_options(gtest_main PRIVATE -Wno-error)
  add_executable(wine_unit_tests ${WINE_TEST_SOURCES} ${PATCHER_RESOURCE_SOURCES})
  target_link_libraries(wine_unit_tests PRIVATE orvane_win32 gtest_main)
  target_link_options(wine_unit_tests PRIVATE -static -static-libgcc -static-libstdc++)
endif()

add_executable(robot ${ROBOT_SOURCES})
target_link_options(robot PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(robot PRIVATE user32 gdi32)

# A simulated run of the progress window, for the screenshots.
add_executable(progress_demo WIN32 tests/wine/progress_demo.cpp ${PATCHER_RESOURCE_SOURCES})
target_link_libraries(progress_demo PRIVATE orvane_win32)
target_link_options(progress_demo PRIVATE -mwindows -static -static-libgcc -static-libstdc++)

# Fake game executables that report a given FileVersion; the end-to-end tests
# copy one into a game folder as OrvaneEmberline.exe.
foreach(FAKEGAME_VERSION 1.70 1.75 1.85 1.88 1.91 1.92 1.100)
  string(REPLACE "." "_" tag ${FAKEGAME_VERSION})
  configure_file(tests/wine/fakegame/fakegame.rc.in ${CMAKE_BINARY_DIR}/fakegame/fakegame_${tag}.rc @ONLY)
  add_executable(fakegame_${tag} WIN32 tests/wine/fakegame/fakegame.cpp
                 ${CMAKE_BINARY_DIR}/fakegame/fakegame_${tag}.rc)
  target_link_options(fakegame_${tag} PRIVATE -static -s)
endforeach()

# Applies one delta with the real DeltaPatcher: `make bench` times it and
# `make demo` shows it rebuilding a game file.
add_executable(bench_wine_apply tools/bench/wine_apply.cpp)
target_link_libraries(bench_wine_apply PRIVATE orvane_win32)
target_link_options(bench_wine_apply PRIVATE -static -static-libgcc -static-libstdc++)

# Computes the CRC of a large file with the patcher's core: `make bench`
# compares it with GNU cksum.
add_executable(bench_crc_wine tools/bench/crc_wine.cpp)
target_link_libraries(bench_crc_wine PRIVATE orvane_win32)
target_link_options(bench_crc_wine PRIVATE -static -static-libgcc -static-libstdc++)

# Start-up benchmark: a program that starts another and times its first
# window, and the trivial program whose box is the yardstick.
add_executable(bench_startup_probe tools/bench/startup_probe.cpp)
target_link_libraries(bench_startup_probe PRIVATE psapi)
target_link_options(bench_startup_probe PRIVATE -static -static-libgcc -static-libstdc++)
add_executable(bench_trivial_box WIN32 tools/bench/trivial_box.cpp)
target_link_options(bench_trivial_box PRIVATE -mwindows ${WIN32_LINK_FLAGS})

# The address space a 32-bit process keeps beside a file mapped whole, with
# and without the large-address-aware mark the patcher carries.
add_executable(bench_address_space tools/bench/address_space.cpp)
target_link_options(bench_address_space PRIVATE -static -static-libgcc -static-libstdc++)
add_executable(bench_address_space_laa tools/bench/address_space.cpp)
target_link_options(bench_address_space_laa PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--large-address-aware)
# What serving the progress window during a long rebuild costs (make bench).
add_executable(bench_window_alive tools/bench/window_alive.cpp ${PATCHER_RESOURCE_SOURCES})
target_link_libraries(bench_window_alive PRIVATE orvane_win32)
target_link_options(bench_window_alive PRIVATE -static -static-libgcc -static-libstdc++)
# Times the durable replace: a new file written and moved into place, with and
# without the flush before the move.
add_executable(bench_flush_cost tools/bench/flush_cost.cpp)
target_link_libraries(bench_flush_cost PRIVATE orvane_win32)
target_link_options(bench_flush_cost PRIVATE -static -static-libgcc -static-libstdc++)
