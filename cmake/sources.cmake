# The one list of source files. Paths are relative to the project root.
# PORTABLE: no operating-system calls; built into the patcher, the host tools
# and the native tests alike.
set(PORTABLE_SOURCES
  patch/byte_sum.cpp
  patch/delta_apply.cpp
  patch/delta_apply_streamed.cpp
  verify/patch_context.cpp
  package/entry_enumeration.cpp
  ui/running_text.cpp
  ui/repaint_pacer.cpp
  ui/string_language.cpp
  ui/write_cause.cpp
  package/pe_image.cpp
  package/resource_directory.cpp
  package/entry_index.cpp
  verify/version_number.cpp
  app/gating.cpp
  verify/crc32.cpp
  verify/value_array.cpp
  verify/checksum_list.cpp
  verify/checksum_index.cpp
  verify/version_chain.cpp
  verify/entry_text.cpp
  patch/entry_paths.cpp
  patch/unchanged_delta.cpp
  patch/delta_entry.cpp
  verify/crc32_sliced.cpp
  verify/crc32_folded.cpp
)

# The host halves of the core's two-sided modules: the ANSI conversion of
# resource names, and the apply's file output (write(2)).
set(CORE_HOST_SOURCES
  package/ansi_text_portable.cpp
  patch/file_sink_posix.cpp
)
set(CORE_WIN32_SOURCES
  package/ansi_text_win32.cpp
)

# Windows edge of the patcher (mingw build only).
set(PATCHER_WIN32_SOURCES
  package/mapped_file.cpp
  patch/patch_log.cpp
  patch/file_sink_win32.cpp
  patch/file_input_win32.cpp
  patch/delta_patcher.cpp
  patch/game_files.cpp
  patch/game_folder_listing_win32.cpp
  patch/install_actions.cpp
  verify/file_crc_win32.cpp
  verify/verify_files.cpp
  ui/dialog_window.cpp
  ui/progress_window.cpp
  ui/message_pump.cpp
  ui/optional_progress.cpp
  ui/prompts.cpp
  app/game_queries.cpp
  app/startup.cpp
  app/patch_run.cpp
  app/run_plan.cpp
  ui/message_box.cpp
  ui/string_table.cpp
  ui/write_failure.cpp
)

# The patcher's own resources: its dialogs, strings, icon and animation; the
# Win32 tests and the progress demo build them in as well.
set(PATCHER_RESOURCE_SOURCES
  resources/patcher.rc
)

# The patcher's entry point and its resources.
set(PATCHER_ENTRY_SOURCES
  app/win_main.cpp
  ${PATCHER_RESOURCE_SOURCES}
)

# Writing a resource section: orvpack builds patches with it, and the Win32
# tests build the packages they feed the patcher.
set(RESOURCE_TREE_SOURCES
  tools/orvpack/resource_tree.cpp
)

# Host tools: orvpack's library (shared with the native tests) and its commands.
set(ORVPACK_LIB_SOURCES
  tools/orvpack/delta_encoder.cpp
  tools/orvpack/delta_match_finder.cpp
  tools/orvpack/delta_parser.cpp
  tools/orvpack/host_mapped_file.cpp
  tools/orvpack/package_folder.cpp
  tools/orvpack/windows_name.cpp
  tools/orvpack/package_check.cpp
  ${RESOURCE_TREE_SOURCES}
  tools/orvpack/stub_image.cpp
  tools/orvpack/pe_checksum.cpp
  tools/orvpack/file_checks.cpp
  tools/orvpack/safe_output.cpp
  tools/orvpack/folder_walk.cpp
  tools/orvpack/progress_line.cpp
  tools/orvpack/patch_file.cpp
  tools/orvpack/patch_builder.cpp
  tools/orvpack/authenticode.cpp
  tools/orvpack/version_text.cpp
  tools/orvpack/version_resource.cpp
  tools/orvpack/game_version_check.cpp
  tools/orvpack/folder_diff.cpp
  tools/orvpack/diff_writer.cpp
  tools/orvpack/entry_kind.cpp
  tools/orvpack/case_folder.cpp
  tools/orvpack/command_support.cpp
)
set(ORVPACK_SOURCES
  tools/orvpack/main.cpp
  tools/orvpack/diff_command.cpp
  tools/orvpack/addon_command.cpp
  tools/orvpack/build_command.cpp
  tools/orvpack/list_command.cpp
  tools/orvpack/verify_command.cpp
  tools/orvpack/delta_command.cpp
)

# The sample game generator: a 1.85 game, its 1.91 successor and the patch's package folder.
set(SAMPLE_GAME_LIB_SOURCES
  tools/sample_game/delta_shape.cpp
  tools/sample_game/file_content.cpp
  tools/sample_game/game_executable.cpp
  tools/sample_game/game_layout.cpp
  tools/sample_game/sample_writer.cpp
)
set(SAMPLE_GAME_SOURCES
  tools/sample_game/main.cpp
)

# Small PE images for the tests, native and Win32 alike.
set(TEST_IMAGE_SOURCES
  tests/native/pe_image_builder.cpp
)

# Native unit tests (GoogleTest, ASan + UBSan).
set(NATIVE_TEST_SOURCES
  tests/native/delta_apply_test.cpp
  tests/native/file_sink_test.cpp
  tests/native/delta_encoder_test.cpp
  tests/native/running_text_test.cpp
  tests/native/repaint_pacer_test.cpp
  tests/native/string_language_test.cpp
  tests/native/write_cause_test.cpp
  tests/native/patch_context_test.cpp
  tests/native/entry_enumeration_test.cpp
  tests/native/animation_clip_test.cpp
  ${TEST_IMAGE_SOURCES}
  tests/native/resource_reader_test.cpp
  tests/native/version_gating_test.cpp
  tests/native/orvpack_build_test.cpp
  tests/native/checksum_list_test.cpp
  tests/native/version_chain_test.cpp
  tests/native/entry_paths_test.cpp
  tests/native/unchanged_delta_test.cpp
  tests/native/delta_entry_test.cpp
  tests/native/sample_game_test.cpp
  tests/native/stub_image_test.cpp
  tests/native/orvpack_runner.cpp
  tests/native/orvpack_commands_test.cpp
  tests/native/orvpack_diff_test.cpp
  tests/native/orvpack_refusals_test.cpp
  tests/native/crc32_test.cpp
)

# Win32 unit tests (GoogleTest built with mingw) run under Wine.
set(WINE_TEST_SOURCES
  tests/wine/startup_test.cpp
  tests/wine/string_table_test.cpp
  tests/wine/message_box_test.cpp
  tests/wine/robot_session.cpp
  tests/wine/progress_window_test.cpp
  tests/wine/prompts_test.cpp
  tests/wine/mapped_file_test.cpp
  tests/wine/delta_patcher_test.cpp
  tests/wine/install_fixture.cpp
  tests/wine/verify_files_test.cpp
  tests/wine/install_actions_test.cpp
  ${TEST_IMAGE_SOURCES}
  ${RESOURCE_TREE_SOURCES}
  tests/wine/crc32_paths_test.cpp
)

# The test robot that acts as the user, and the fake game executable.
set(ROBOT_SOURCES
  tests/wine/robot/robot.cpp
)

# The fuzz targets, one per parser: tests/fuzz/NAME_fuzz.cpp with a corpus in
# tests/fuzz/corpus/NAME. libFuzzer builds them (cmake/fuzz.cmake) and every
# native build replays their corpora (cmake/host_extra.cmake).
set(FUZZ_TARGETS delta_apply delta_gather delta_roundtrip checksum_list stub_rewrite crc32_paths)
