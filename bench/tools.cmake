# Duplicate removal, merging and searching against one decipher-and-read.
quorvo_add_bench(bench_tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tools.cpp LIBS tools lists Qt6::Core)
