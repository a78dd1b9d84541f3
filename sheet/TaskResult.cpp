#include "sheet/TaskResult.h"

#include "platform/Platform.h"
#include "sheet/ControlFactory.h"
#include "sheet/MainWindowPicture.h"
#include "sheet/Palette.h"

namespace {

constexpr int badgeWidth = 150;
constexpr int badgeHeight = 33;
constexpr int markLeft = 2;
constexpr int markTop = 2;

} // namespace

TaskResult::TaskResult(TWinControl* parent, int left, int top)
    : panel(NewPanel(parent, Palette::workGreen, left, top, badgeWidth, badgeHeight)) {}

TaskResult::~TaskResult() {
    delete panel; // takes the picture and the caption with it
    delete font;
}

TaskRightResult::TaskRightResult(TWinControl* parent, int left, int top)
    : TaskResult(parent, left, top) {
    // A failure from here on unwinds through ~TaskResult, which releases what exists so far.
    panel->SetAccessibleName("Верно"); // the badge reads as one text for a screen reader
    image = NewImage(panel, markLeft, markTop, MainWindowPicture(&TfrmMain::imgRightAnswer));
    font = NewFont("Lucida Console", 18, Palette::rightInk);
    caption = NewLabel(panel, font, 36, 13, "Верно");
}

TaskWrongResult::TaskWrongResult(TWinControl* parent, int left, int top, const String& rootText)
    : TaskResult(parent, left, top) {
    // The caption shows the root only; a screen reader also says that the answer was wrong.
    panel->SetAccessibleName(String("Неверно, x = ") + rootText);
    image = NewImage(panel, markLeft, markTop, MainWindowPicture(&TfrmMain::imgWrongAnswer));
    font = NewFont("Lucida Console", 18, Palette::wrongInk);
    caption = NewLabel(panel, font, 37, 9, String("x = ") + rootText);
}
