#pragma once

class String;
class TFont;
class TImage;
class TLabel;
class TPanel;
class TWinControl;

// The mark a card shows once its answer is judged: a picture and a caption on a panel of the card's
// green. The derived badges only build it; releasing any badge is releasing a TaskResult.
class TaskResult {
public:
    // Makes the panel only; the derived badges add the rest.
    TaskResult(TWinControl* parent, int left, int top);
    // Virtual because the card releases either badge through this type; C++ needs that to be defined.
    virtual ~TaskResult();
    TaskResult(const TaskResult&) = delete;
    TaskResult& operator=(const TaskResult&) = delete;

    TImage* image = nullptr;   // on panel
    TLabel* caption = nullptr; // on panel
    TPanel* panel = nullptr;
    TFont* font = nullptr; // the caption's pattern, kept only to be released
};

// The right-answer mark and "Верно" in green.
class TaskRightResult : public TaskResult {
public:
    TaskRightResult(TWinControl* parent, int left, int top);
};

// The wrong-answer mark and the true root, "x = " and its decimal text, in red.
class TaskWrongResult : public TaskResult {
public:
    TaskWrongResult(TWinControl* parent, int left, int top, const String& rootText);
};
