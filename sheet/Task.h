#pragma once

#include "platform/graphics/Types.h"

class Expression;
class TaskResult;
class TBrush;
class TEdit;
class TFont;
class TImage;
class TLabel;
class TPanel;
class TPen;
class TShape;
class TWinControl;

// One equation card: a 709 × 90 panel with the equation, the prompt "x = " and an answer box. It is
// active until Check has judged the typed answer, then answered, with a badge, for good.
class Task {
public:
    // Draws the equation, builds the card at (left, top) of the parent and gives it the active look.
    // The card does not take the focus; see FocusAnswer.
    Task(TWinControl* parent, int left, int top, int termsPerSide, int range);
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    static constexpr int width = 709;
    static constexpr int height = 90;

    void SetActiveLook();
    void SetAnsweredLook();
    // Reads the typed number (a text that is none counts as 0), marks the card answered and shows
    // its badge. True when the answer is the root.
    bool Check();
    // Enter, with any shift state, answers the card through the main window while it is active.
    void AnswerKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void FocusAnswer();

    TPanel* panel = nullptr;
    TaskResult* result = nullptr; // none until answered
    Expression* expression = nullptr;
    TLabel* equationLabel = nullptr; // on panel, like every control below
    TLabel* promptLabel = nullptr;
    TEdit* answerEdit = nullptr;
    TShape* frame = nullptr;
    // Patterns the card's controls copy; a look recolours font and gives it to them again.
    TFont* font = nullptr;
    TPen* framePen = nullptr;
    TPen* stripPen = nullptr;
    TBrush* frameBrush = nullptr;
    TBrush* stripBrush = nullptr;
    TImage* leftMarker = nullptr;
    TImage* rightMarker = nullptr;
    bool answered = false;

private:
    struct Look;
    void Build(TWinControl* parent, int left, int top);
    void Release();
    void ApplyLook(const Look& look);
};
