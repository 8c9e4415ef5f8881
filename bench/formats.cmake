# Export, import and the list check against one decipher-and-read.
quorvo_add_bench(bench_formats SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_formats.cpp LIBS tools lists Qt6::Core)
