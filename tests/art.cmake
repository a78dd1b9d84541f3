trainer_add_test(tst_art ${CMAKE_CURRENT_LIST_DIR}/tst_art.cpp LIBS trainer_platform trainer_art)
