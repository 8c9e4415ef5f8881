# CSV as spreadsheets and other people write it: columns by header, blank
# rows, the encodings of imported files, the export a spreadsheet keeps as text.
# Debian's libcsv is the plain reference that our reader of rows is compared
# with.
find_library(CSV_LIBRARY NAMES csv REQUIRED)
find_path(CSV_INCLUDE_DIR csv.h REQUIRED)
quorvo_add_test(test_exchange_csv SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_exchange_csv.cpp
  LIBS tools lists ${CSV_LIBRARY} LABELS formats)
target_include_directories(test_exchange_csv PRIVATE ${CSV_INCLUDE_DIR})
