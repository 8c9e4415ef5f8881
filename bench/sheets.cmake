# Spreadsheets (.xlsx, .ods) exported and imported against LibreOffice
# converting the same file to CSV.
quorvo_add_bench(bench_sheets SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sheets.cpp LIBS tools lists Qt6::Core)
