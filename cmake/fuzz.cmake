# libFuzzer targets, one per parser; needs clang:
#   CC=clang CXX=clang++ cmake -S . -B build/fuzz -DORVANE_FUZZ=ON
#   build/fuzz/delta_apply_fuzz -max_total_time=600 build/fuzz/corpus tests/fuzz/corpus/delta_apply
#   build/fuzz/crc32_paths_fuzz -max_total_time=600 build/fuzz/corpus_crc32 tests/fuzz/corpus/crc32_paths
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ORVANE_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

set(ORVANE_FUZZ_SANITIZERS address,undefined)
# The libraries are instrumented for coverage too, or the fuzzer would be blind inside them.
foreach(lib orvane_core orvpack_lib)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,${ORVANE_FUZZ_SANITIZERS} -fno-omit-frame-pointer -g)
endforeach()
# The programs built over those libraries link their sanitizer runtimes.
foreach(program orvpack sample_game)
  target_link_options(${program} PRIVATE -fsanitize=${ORVANE_FUZZ_SANITIZERS})
endforeach()

foreach(name ${FUZZ_TARGETS})
  add_executable(${name}_fuzz tests/fuzz/${name}_fuzz.cpp)
  target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,${ORVANE_FUZZ_SANITIZERS} -fno-omit-frame-pointer -g)
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,${ORVANE_FUZZ_SANITIZERS})
  target_link_libraries(${name}_fuzz PRIVATE orvpack_lib)
endforeach()
