# Spreadsheets in and out (.xlsx, .ods): round trips, sheets typed by hand,
# broken files, and LibreOffice Calc reading ours and writing its own.
quorvo_add_test(test_exchange_sheets SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_exchange_sheets.cpp
  LIBS editor test_doubles tools lists Qt6::Widgets
  LABELS formats sheets)
target_compile_definitions(test_exchange_sheets PRIVATE
  QUORVO_LISTS_BINARY="$<TARGET_FILE:quorvo-lists>")
add_dependencies(test_exchange_sheets quorvo-lists)
