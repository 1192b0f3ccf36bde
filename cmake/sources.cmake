# The one list of source files. Paths are relative to the project root.
# PORTABLE: no operating-system calls; built into the patcher, the host tools
# and the native tests alike.
set(PORTABLE_SOURCES
  package/pe_image.cpp
  package/resource_directory.cpp
  package/ansi_text_portable.cpp
  app/version_number.cpp
  app/gating.cpp
)

# Windows edge of the patcher (mingw build only).
set(PATCHER_WIN32_SOURCES
  app/win_main.cpp
  app/game_queries.cpp
  package/open_package.cpp
  ui/message_box.cpp
)

# Host tools.
set(ORVPACK_SOURCES
  tools/orvpack/main.cpp
  tools/orvpack/package_folder.cpp
  tools/orvpack/resource_writer.cpp
)

# Native unit tests (GoogleTest, ASan + UBSan).
set(NATIVE_TEST_SOURCES
  tests/native/pe_image_builder.cpp
  tests/native/resource_reader_test.cpp
  tests/native/version_gating_test.cpp
)

# Win32 unit tests run under Wine.
set(WINE_TEST_SOURCES
)
