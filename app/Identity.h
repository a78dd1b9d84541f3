#pragma once

#include "platform/startup/ProgramIdentity.h"

// The names the menu entry, the metadata and the icons in data/ and art/ carry too.
inline constexpr TProgramIdentity TrainerIdentity{
    .windowClass = "equation-trainer",
    .appId = "io.github.equation_trainer",
    .noWindowSystem = "Тренажёр не может открыть окно: нет доступного экрана (ни X11, ни Wayland).",
    .platformFails = "Тренажёр не может открыть окно: заданная в QT_QPA_PLATFORM графическая система не "
                     "запускается.",
    .tooFewColours = "Тренажёр не может открыть окно: экрану нужно не меньше 16 бит цвета.",
    .noScreen = "Тренажёр не может открыть окно: графическая система запустилась, но экрана у неё нет.",
    .unusableDpi =
        "Тренажёр открывает окно при обычных 96 точках на дюйм: заданное рабочим столом (Xft.dpi, Xft/DPI) "
        "значение сжало бы экран в точку.",
    .displayLost = "Тренажёр закрылся: связь с экраном потеряна (X-сервер или композитор Wayland завершил "
                   "работу).",
};
