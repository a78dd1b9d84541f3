#pragma once

// One run of the trainer as its start makes it: the application object, the main window and the
// settings dialog, with message and error boxes answered here instead of on screen. A test makes one
// for each case under its main's QApplication, or its main makes one for the whole test (TestMain.h).

#include "app/Identity.h"
#include "equation/Expression.h"
#include "forms/Unit1.h"
#include "forms/settings.h"
#include "platform/Platform.h"
#include "platform/accessibility/Accessibility.h"
#include "sheet/Task.h"
#include "sheet/Test.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class TrainerRun {
public:
    // The arguments follow the program's path, as on a command line.
    explicit TrainerRun(const QStringList& arguments = {}) {
        storage.push_back("equation-trainer");
        for (const QString& argument : arguments) {
            storage.push_back(argument.toStdString());
        }
        for (std::string& text : storage) {
            argv.push_back(text.data());
        }
        application =
            std::make_unique<TApplication>(static_cast<int>(argv.size()), argv.data(), TrainerIdentity);
        InstallAccessibility(); // as the program's start does
        HoldTickCount();        // the clock moves only as the test advances it
        Application->OnMessageBox = [this](const String& text, const String& caption, int flags) {
            boxes.push_back({text, caption, flags, frmMain->Widget()->isVisible(), currentTest != nullptr});
            return IDOK;
        };
        Application->OnException = [this](TObject*, const std::exception& error) {
            errors << error.what();
        };
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->CreateForm(frmSettings);
    }

    ~TrainerRun() {
        // The program leaves its last test to the window; a test run releases it first.
        delete currentTest;
        currentTest = nullptr;
        application.reset();
        frmMain = nullptr;
        frmSettings = nullptr;
        ReleaseTickCount();
    }

    TrainerRun(const TrainerRun&) = delete;
    TrainerRun& operator=(const TrainerRun&) = delete;

    // What Run does before it enters the loop: shows the main window, which starts the first test.
    [[nodiscard]] bool Show() {
        frmMain->Show();
        return QTest::qWaitForWindowExposed(frmMain->Widget());
    }

    static Task* Newest() { return currentTest->tasks[currentTest->createdCount - 1]; }

    enum class Answer { Right, Wrong };

    // Types an answer into the newest card's box and presses Enter, as the pupil does.
    static void AnswerNewest(Answer answer) {
        Task* card = Newest();
        const int root = card->expression->GetAnswer();
        QWidget* box = card->answerEdit->Widget();
        QTest::keyClicks(box, QString::number(answer == Answer::Right ? root : root + 1));
        QTest::keyClick(box, Qt::Key_Return);
    }

    // A message box as the program asked for it, and what was on screen at that moment.
    struct Box {
        String text;
        String caption;
        int flags;
        bool windowVisible;
        bool testBuilt;
    };
    std::vector<Box> boxes;
    QStringList errors;

private:
    std::vector<std::string> storage;
    std::vector<char*> argv;
    std::unique_ptr<TApplication> application;
};

// Centred to within a pixel on each axis: a box of even width in a window of odd width can sit no
// closer, whichever way it rounds.
inline bool CentredOn(const QRect& inner, const QRect& outer) {
    const QPoint offset = inner.center() - outer.center();
    return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
}

// What is missing of the active card's frame on the window's painting in device pixels at this
// ratio, or nothing. The card's edges are where Qt clips its panel, each edge on the nearest device
// pixel, a half going down and right: the frame's outermost rows and columns must be those, in the frame's
// ink along their straight parts, its corners rounded, and nothing of it below the card.
inline QString ActiveFrameFault(const QImage& shot, const Task* task, double ratio) {
    QWidget* panel = task->panel->Widget();
    const QRect card(panel->mapTo(panel->window(), QPoint()), panel->size());
    const auto edge = [ratio](int design) {
        return int(std::floor(design * ratio + 0.5));
    };
    const int top = edge(card.top()), bottom = edge(card.top() + card.height()) - 1;
    const int left = edge(card.left()), right = edge(card.left() + card.width()) - 1;
    const auto frameInk = [&shot](int x, int y) {
        return qRed(shot.pixel(x, y)) < 140; // #669944, and none of the grounds around it
    };
    const auto side = [&](const char* what, QPoint from, QPoint step, int length) {
        int ink = 0;
        for (int i = 0; i < length; ++i) {
            ink += frameInk(from.x() + step.x() * i, from.y() + step.y() * i) ? 1 : 0;
        }
        return ink == length ? QString() : QString("%1 line: %2 of %3 pixels").arg(what).arg(ink).arg(length);
    };
    const int across = right - left - 30, down = bottom - top - 30; // the straight parts
    for (const QString& fault :
         {side("top", {left + 15, top}, {1, 0}, across), side("bottom", {left + 15, bottom}, {1, 0}, across),
          side("left", {left, top + 15}, {0, 1}, down), side("right", {right, top + 15}, {0, 1}, down)}) {
        if (!fault.isEmpty()) {
            return fault;
        }
    }
    // Rounded: the outermost corner pixels are the ground around the card, neither ink nor white.
    for (const QPoint corner :
         {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)}) {
        if (frameInk(corner.x(), corner.y()) || qRed(shot.pixel(corner)) == 255) {
            return QString("corner %1, %2 not rounded").arg(corner.x()).arg(corner.y());
        }
    }
    if (frameInk(left + 15, bottom + 1)) {
        return QStringLiteral("the frame goes on below the card");
    }
    return {};
}
