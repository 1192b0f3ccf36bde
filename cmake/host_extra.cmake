# Extra native programs: fuzz corpus replays (run by ctest, under the
# sanitizers in the test build) and the benchmark helpers of `make bench`.
foreach(name ${FUZZ_TARGETS})
  add_executable(${name}_replay tests/fuzz/${name}_fuzz.cpp tests/fuzz/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE orvpack_lib)
  add_test(NAME ${name}_corpus COMMAND ${name}_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
endforeach()

add_executable(bench_make_pair tools/bench/make_pair.cpp)
target_include_directories(bench_make_pair PRIVATE ${CMAKE_SOURCE_DIR})
add_executable(bench_make_delta tools/bench/make_delta.cpp)
target_link_libraries(bench_make_delta PRIVATE orvane_core)
add_executable(bench_delta_info tools/bench/delta_info.cpp)
target_link_libraries(bench_delta_info PRIVATE orvpack_lib)
add_executable(bench_native_apply tools/bench/native_apply.cpp)
target_link_libraries(bench_native_apply PRIVATE orvpack_lib)
add_executable(bench_crc_native tools/bench/crc_native.cpp)
target_link_libraries(bench_crc_native PRIVATE orvpack_lib)
