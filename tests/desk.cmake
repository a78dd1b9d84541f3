# The trainer on the desktop: through the accessibility interface and on a HiDPI screen (offscreen).
# Both run on a screen the window fills at its design size, 1077 x 759 logical pixels, so nothing
# overlaps as it would on the offscreen platform's default screen.
function(trainer_desk_screen name width height)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}-screen.json)
    file(CONFIGURE OUTPUT ${file} CONTENT [=[
{ "screens": [ { "name": "@name@", "x": 0, "y": 0, "width": @width@, "height": @height@,
                 "logicalDpi": 96, "logicalBaseDpi": 96 } ] }
]=] @ONLY)
    set(${name}_screen ${file} PARENT_SCOPE)
endfunction()

trainer_desk_screen(design 1077 759)
trainer_add_test(tst_accessibility ${CMAKE_CURRENT_LIST_DIR}/tst_accessibility.cpp LIBS trainer_ui)
set_tests_properties(tst_accessibility PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${design_screen}")

# Twice the design size in device pixels, scaled by 2.
trainer_desk_screen(hidpi 2154 1518)
trainer_add_test(tst_hidpi ${CMAKE_CURRENT_LIST_DIR}/tst_hidpi.cpp LIBS trainer_ui)
set_tests_properties(tst_hidpi PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${hidpi_screen};QT_SCALE_FACTOR=2")
