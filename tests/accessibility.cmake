# The real program under Xvfb, on a D-Bus session with the accessibility bus:
# the main window, the dialogs of the menu "Lista" and the print dialog read
# as a screen reader reads them (AT-SPI), every control that takes the focus
# named and nothing invisible exposed.
add_test(NAME accessibility
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-accessibility $<TARGET_FILE:quorvo-authoring>)
set_tests_properties(accessibility PROPERTIES
  LABELS system
  TIMEOUT 180
  SKIP_RETURN_CODE 77)
