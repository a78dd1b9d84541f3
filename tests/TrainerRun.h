#pragma once

// One run of the trainer as its start makes it: the application object, the main window and the
// settings dialog, with message and error boxes answered here instead of on screen. The test's main
// keeps one QApplication across runs.

#include "Expression.h"
#include "Platform.h"
#include "Task.h"
#include "Test.h"
#include "Unit1.h"
#include "settings.h"

#include <QStringList>
#include <QTest>

#include <memory>

class TrainerRun {
public:
    TrainerRun() {
        static char name[] = "equation-trainer";
        static char* arguments[] = {name, nullptr};
        application = std::make_unique<TApplication>(1, arguments);
        Application->OnMessageBox = [](const String&, const String&, int) {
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

    QStringList errors;

private:
    std::unique_ptr<TApplication> application;
};
