#include "sheet/Task.h"

#include "equation/Expression.h"
#include "platform/Platform.h"
#include "sheet/ControlFactory.h"
#include "sheet/MainWindowPicture.h"
#include "sheet/Palette.h"
#include "sheet/TaskResult.h"

namespace {

constexpr int stripWidth = 34;
constexpr int badgeLeft = 300;
constexpr int badgeTop = 50;

} // namespace

// The two looks set the same properties in the same order; only the values differ.
struct Task::Look {
    TColor answerGround;
    TBevelKind answerBevel;
    bool decorated; // the frame and both markers
    TColor labelGround;
    TColor ink;
};

Task::Task(TWinControl* parent, int left, int top, int termsPerSide, int range) {
    // The equation first: if it cannot be drawn, no control exists yet.
    expression = new Expression(termsPerSide, range);
    result = nullptr;
    try {
        Build(parent, left, top);
    } catch (...) {
        Release(); // a half-made card leaves nothing behind; the failure goes on to the caller
        throw;
    }
}

Task::~Task() {
    Release();
}

void Task::Build(TWinControl* parent, int left, int top) {
    panel = NewPanel(parent, Palette::workGreen, left, top, width, height);
    stripPen = NewPen(Palette::paleGround);
    stripBrush = NewBrush(Palette::paleGround);
    NewShape(panel, stripPen, stripBrush, stRectangle, 0, 0, stripWidth, height);
    framePen = NewPen(Palette::frameGreen);
    frameBrush = NewBrush(Palette::activeGround);
    frame = NewShape(panel, framePen, frameBrush, stRoundRect, 0, 0, width, height);
    leftMarker = NewImage(panel, 1, 27, MainWindowPicture(&TfrmMain::imgLeftTreangle));
    rightMarker = NewImage(panel, 693, 27, MainWindowPicture(&TfrmMain::imgRightTreangle));
    font = NewFont("Lucida Console", 18, Palette::oliveInk);
    // Neither wrapped nor shrunk: a long equation runs on over the right marker and the panel cuts it.
    equationLabel = NewLabel(panel, font, 59, 15, expression->GetText());
    promptLabel = NewLabel(panel, font, 94, 61, "x = ");
    answerEdit = NewAnswerEdit(panel, font, Palette::workGreen, 144, 61, 50, 20);
    answerEdit->SetAccessibleName(expression->GetText());
    equationLabel->SetFocusControl(answerEdit); // read as the box's label, not a second time on its own
    answerEdit->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
        AnswerKeyDown(sender, key, shift);
    };
    answered = false;
    SetActiveLook();
}

void Task::Release() {
    delete result; // its panel lies on ours, so it goes first
    delete panel;  // with every control of the card
    delete font;
    delete framePen;
    delete frameBrush;
    delete stripPen;
    delete stripBrush;
    delete expression;
}

void Task::ApplyLook(const Look& look) {
    answerEdit->SetColor(look.answerGround);
    answerEdit->SetBevelKind(look.answerBevel);
    frame->SetVisible(look.decorated);
    equationLabel->SetColor(look.labelGround);
    promptLabel->SetColor(look.labelGround);
    leftMarker->SetVisible(look.decorated);
    rightMarker->SetVisible(look.decorated);
    // The controls hold copies of the font: the new ink reaches them only when given again.
    font->SetColor(look.ink);
    equationLabel->SetFont(font);
    promptLabel->SetFont(font);
    answerEdit->SetFont(font);
}

void Task::SetActiveLook() {
    ApplyLook({Palette::paleGround, bkSoft, true, Palette::activeGround, Palette::activeInk});
}

void Task::SetAnsweredLook() {
    ApplyLook({Palette::workGreen, bkNone, false, Palette::workGreen, Palette::oliveInk});
}

bool Task::Check() {
    answerEdit->SetReadOnly(true);
    int answer = 0;
    try {
        answer = StrToInt(answerEdit->Text());
    } catch (const EConvertError&) {
        answer = 0; // no number: always wrong, as every root is nonzero
    }
    answered = true;
    SetAnsweredLook();
    const int root = expression->GetAnswer();
    if (answer == root) {
        result = new TaskRightResult(panel, badgeLeft, badgeTop);
        return true;
    }
    result = new TaskWrongResult(panel, badgeLeft, badgeTop, IntToStr(root));
    return false;
}

void Task::AnswerKeyDown(TObject*, Word& Key, TShiftState) {
    // Every key-down counts, auto-repeat included: a held Enter answers the card that has just
    // taken the focus, too.
    if (Key == VK_RETURN && !answered) {
        frmMain->EnterPressed();
    }
}

void Task::FocusAnswer() {
    answerEdit->SetFocus();
}
