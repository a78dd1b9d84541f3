# The component layer: what the program relies on, painted on the offscreen platform and probed by pixel.
trainer_add_test(tst_layer_paint ${CMAKE_CURRENT_LIST_DIR}/tst_layer_paint.cpp LIBS trainer_platform)
trainer_add_test(tst_layer_input ${CMAKE_CURRENT_LIST_DIR}/tst_layer_input.cpp LIBS trainer_platform)
trainer_add_test(tst_layer_forms ${CMAKE_CURRENT_LIST_DIR}/tst_layer_forms.cpp LIBS trainer_platform)
