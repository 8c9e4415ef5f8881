# The editing commands of the main window against one decipher-and-read.
quorvo_add_bench(bench_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp
  LIBS editor platform lists test_doubles Qt6::Widgets)
set_target_properties(bench_editor PROPERTIES AUTOUIC_SEARCH_PATHS "${PROJECT_SOURCE_DIR}/src/editor")
