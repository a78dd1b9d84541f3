trainer_add_test(tst_windows tst_windows.cpp LIBS trainer_ui)
