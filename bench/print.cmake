# Printing the question sheet to PDF: time ratio of 2,000 to 1,000 questions
# and peak memory, each size in a child process of its own.
add_executable(bench_print ${CMAKE_CURRENT_LIST_DIR}/bench_print.cpp)
target_link_libraries(bench_print PRIVATE print platform lists test_doubles Qt6::Widgets Qt6::PrintSupport)
set(QUORVO_BENCH_TARGETS ${QUORVO_BENCH_TARGETS} bench_print CACHE INTERNAL "")
