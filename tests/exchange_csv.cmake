# CSV as spreadsheets and other people write it: columns by header, blank
# rows, the encodings of imported files, the export a spreadsheet keeps as text.
quorvo_add_test(test_exchange_csv SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_exchange_csv.cpp
  LIBS tools lists LABELS formats)
