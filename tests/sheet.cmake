# The exercise sheet and its control factory, on the real main window (offscreen).
trainer_add_test(tst_factory tst_factory.cpp LIBS trainer_ui)
trainer_add_test(tst_sheet tst_sheet.cpp LIBS trainer_ui)
