# Native build: the portable core, the host tools, the native tests and the fuzz targets.
option(ORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ORVANE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

# Warnings are errors in every build of the project's own code.
add_compile_options(-Wall -Wextra -Werror)
if(ORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

add_library(orvane_core STATIC ${PORTABLE_SOURCES} ${CORE_HOST_SOURCES})
target_include_directories(orvane_core PUBLIC ${CMAKE_SOURCE_DIR})

add_library(orvpack_lib STATIC ${ORVPACK_LIB_SOURCES})
target_link_libraries(orvpack_lib PUBLIC orvane_core)

add_executable(orvpack ${ORVPACK_SOURCES})
target_link_libraries(orvpack PRIVATE orvpack_lib)

add_library(sample_game_lib STATIC ${SAMPLE_GAME_LIB_SOURCES})
target_link_libraries(sample_game_lib PUBLIC orvpack_lib)
add_executable(sample_game ${SAMPLE_GAME_SOURCES})
target_link_libraries(sample_game PRIVATE sample_game_lib)

if(ORVANE_FUZZ)
  include(cmake/fuzz.cmake)
  return()
endif()

# The tests are part of every native build: without GoogleTest the build
# stops here rather than leaving ctest with nothing to run.
find_package(GTest REQUIRED)
enable_testing()
add_executable(native_tests ${NATIVE_TEST_SOURCES})
target_link_libraries(native_tests PRIVATE sample_game_lib GTest::gtest_main)
# The command tests run the real orvpack program.
target_compile_definitions(native_tests PRIVATE ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           ORVPACK_PROGRAM="$<TARGET_FILE:orvpack>")
add_dependencies(native_tests orvpack)
add_test(NAME native_tests COMMAND native_tests)

include(cmake/host_extra.cmake)
