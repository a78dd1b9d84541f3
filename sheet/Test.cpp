#include "sheet/Test.h"

#include "forms/Unit1.h"
#include "platform/Platform.h"
#include "sheet/ControlFactory.h"
#include "sheet/Palette.h"
#include "sheet/Task.h"
#include "sheet/TaskResult.h"

#include <algorithm>

namespace {

constexpr int separatorIndent = 78;
constexpr int separatorWidth = 587;
constexpr int separatorAbove = 20; // the middle of the 40-pixel gap between cards

} // namespace

Test::Test(TScrollBox* workRegion, int originLeft, int originTop, int tasksTotal, int termsPerSide, int range)
    : workRegion(workRegion)
    , originLeft(originLeft)
    , originTop(originTop)
    , termsPerSide(termsPerSide)
    , tasksTotal(std::clamp(tasksTotal, 0, slotCount)) // the slot tables bound the sheet
    , range(range) {
    createdCount = 0;
    wrongCount = 0;
    rightCount = 0;
    separatorPen = NewPen(Palette::oliveInk);
    separatorPen->SetStyle(psDot);
    separatorBrush = NewBrush(Palette::workGreen);
    try {
        AddNextTask();
    } catch (...) {
        // An equation that cannot be drawn: the destructor will not run, so release here.
        delete separatorPen;
        delete separatorBrush;
        throw;
    }
}

Test::~Test() {
    for (int k = 0; k < createdCount; ++k) {
        delete tasks[k];
        if (k >= 1) {
            delete separators[k];
        }
    }
    delete separatorPen;
    delete separatorBrush;
}

bool Test::AddNextTask() {
    if (createdCount >= tasksTotal) {
        return false;
    }
    // Visible coordinates from content ones: card k lands at originTop + 130·k however far the
    // pupil has scrolled.
    const int h = workRegion->HorzScrollBar()->Position();
    const int v = workRegion->VertScrollBar()->Position();
    const int left = originLeft - h;
    const int top = originTop + pitch * createdCount - v;
    tasks[createdCount] = new Task(workRegion, left, top, termsPerSide, range);
    // The card's place is told with its equation, by the box and the label that names it, and nowhere
    // else: a screen reader says it once as the box takes the focus, and again when asked where it is.
    Task* card = tasks[createdCount];
    const String place = String("Пример ") + IntToStr(createdCount + 1) + " из " + IntToStr(tasksTotal);
    card->answerEdit->SetAccessibleName(place + ": " + card->equationLabel->Caption());
    card->equationLabel->SetAccessibleName(card->answerEdit->AccessibleName());
    if (createdCount > 0) {
        separators[createdCount] = NewShape(workRegion, separatorPen, separatorBrush, stRectangle,
                                            left + separatorIndent, top - separatorAbove, separatorWidth, 1);
    }
    tasks[createdCount]->FocusAnswer();
    ++createdCount;
    // The platform stops at the last valid position: the region shows its end, the new card.
    workRegion->VertScrollBar()->SetPosition(workRegion->VertScrollBar()->Range());
    return true;
}

void Test::AnswerCurrent() {
    // Nothing to answer on an empty sheet, and nothing changes once the newest card is answered.
    if (createdCount == 0 || tasks[createdCount - 1]->answered) {
        return;
    }
    if (tasks[createdCount - 1]->Check()) {
        ++rightCount;
    } else {
        ++wrongCount;
    }
    // Each box keeps its own verdict for a pupil who comes back to it. Given while the box still has
    // the focus, it is also spoken at once, before the next card.
    if (createdCount < tasksTotal) {
        tasks[createdCount - 1]->answerEdit->SetAccessibleDescription(VerdictOf(createdCount - 1));
    }
    if (!AddNextTask()) {
        frmMain->CheckTest();
        // The last box keeps the focus; a screen reader speaks a new description of the focused box.
        tasks[createdCount - 1]->answerEdit->SetAccessibleDescription(
            VerdictOf(createdCount - 1) + " " + frmMain->lblRightAnswers->Caption() + ". " +
            frmMain->lblWrongAnswers->Caption() + ". " + frmMain->lblMark->Caption() + ".");
    }
}

String Test::VerdictOf(int card) const {
    const Task* task = tasks[card];
    return task->result ? task->result->panel->AccessibleName() + "." : String("");
}

int Test::GetWrongCount() const {
    return wrongCount;
}

int Test::GetRightCount() const {
    return rightCount;
}
