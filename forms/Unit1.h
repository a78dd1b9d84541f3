#pragma once

#include "platform/Platform.h"

#include <array>
#include <limits>

class Test;

// The trainer's one screen: header, work region with the cards of the current test, scroll column,
// command panel and status bar with the counts, the mark and the clock.
class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* owner);

    // Components, in the order of their declaration.
    TPanel* pnlHeader = nullptr;
    TLabel* lblHeader = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TPanel* pnlRight = nullptr;
    TPanel* pnlBottom = nullptr;
    TSpeedButton* btnNewTask = nullptr;
    TSpeedButton* btnParameters = nullptr;
    TSpeedButton* btnExit = nullptr;
    TImage* imgClock = nullptr;
    TLabel* lblTimer = nullptr;
    TLabel* lblRightAnswers = nullptr;
    TLabel* lblWrongAnswers = nullptr;
    TImage* imgRightAnswer = nullptr;
    TImage* imgWrongAnswer = nullptr;
    TScrollBox* sbxWorkRegion = nullptr;
    TTimer* tmrSecond = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TLabel* lblMark = nullptr;
    TShape* Shape1 = nullptr;
    TImage* imgRightTreangle = nullptr;
    TImage* imgLeftTreangle = nullptr;
    TPanel* Panel1 = nullptr;
    TSpeedButton* btnUpArrow = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;
    TPanel* Panel2 = nullptr;
    TTimer* tmrScrollbar = nullptr;

    void SpeedButton1Click(TObject* Sender);
    void btnExitClick(TObject* Sender);
    void btnParametersClick(TObject* Sender);
    void btnNewTaskClick(TObject* Sender);
    void tmrSecondTimer(TObject* Sender);
    // Has the current test answer its newest card, then shows both counts.
    void EnterPressed();
    void tmrScrollbarUpTimer(TObject* Sender);
    void tmrScrollbarDownTimer(TObject* Sender);
    void FormShow(TObject* Sender);
    // Ends the test: stops the clock, shows both counts and the mark.
    void CheckTest();
    void btnUpArrowMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SpeedButton2MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SpeedButton2MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void btnUpArrowMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    void CreateComponents();
    void ShowCounts();
};

extern TfrmMain* frmMain;
// The one live test; the window owns it and replaces it when a new test starts. At the end of the
// process it is not destroyed: its controls go with the work region.
extern Test* currentTest;

// The marks of a finished test on the school scale, best first: the first whose bound the
// percentage of right answers exceeds is given. The last takes every percentage, 0 included.
struct MarkRule {
    int mark;
    int above; // per cent
};
inline constexpr std::array<MarkRule, 4> markRules{{
    {5, 90},
    {4, 70},
    {3, 50},
    {2, std::numeric_limits<int>::min()},
}};

// While a scroll button is held, tmrScrollbar moves the work region this many pixels a tick.
inline constexpr int scrollStep = 10;
inline constexpr int scrollInterval = 40; // ms

// The clock text of a number of seconds: "mm:ss", whole hours dropped.
String FormatElapsed(int seconds);
