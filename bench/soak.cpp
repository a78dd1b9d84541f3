// Many tests in one process, every card answered through its real answer box, on the real main
// window (offscreen): once the caches have warmed up, resident memory must stay flat.
//
//   soak [tests [warm-up tests]]     defaults: 10000 tests, 200 of them warm-up
//
// Prints the resident size after the warm-up and at the end, the growth and the tests per second;
// exits with 1 when the growth exceeds 1 MB or anything went wrong.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "equation/Expression.h"
#include "forms/Unit1.h"
#include "forms/settings.h"
#include "platform/Platform.h"
#include "sheet/Task.h"
#include "sheet/Test.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long allowedGrowthKb = 1024;

long ResidentKb() {
    long kb = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmRSS:", 6) == 0) {
                kb = std::strtol(line + 6, nullptr, 10);
                break;
            }
        }
        std::fclose(status);
    }
    return kb;
}

void Key(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Types the text into the card's box and presses Enter, as the pupil does.
void Answer(const Task& card, const QString& text) {
    QWidget* box = card.answerEdit->Widget();
    for (QChar c : text) {
        Key(box, c == '-' ? static_cast<int>(Qt::Key_Minus) : Qt::Key_0 + (c.unicode() - '0'), QString(c));
    }
    Key(box, Qt::Key_Return, "\r");
}

// One whole test: started as the New task button starts it, each card answered until CheckTest
// has stopped the clock. Every third card gets a wrong answer, so both badges and all paths of the
// mark come up. False if the test does not end as it should.
bool RunOneTest(long index) {
    frmMain->btnNewTaskClick(frmMain->btnNewTask);
    Test* test = currentTest;
    if (!test || !frmMain->tmrSecond->Enabled()) {
        return false;
    }
    for (int answered = 0; frmMain->tmrSecond->Enabled(); ++answered) {
        if (answered >= test->tasksTotal) {
            return false; // the last answer did not end the test
        }
        const Task& card = *test->tasks[static_cast<std::size_t>(test->createdCount - 1)];
        const int root = card.expression->GetAnswer();
        const bool wrong = (index + answered) % 3 == 0;
        Answer(card, QString::number(wrong ? root + 1 : root));
        frmMain->tmrSecond->Tick();
    }
    // The loop would paint and run what was posted before the next key comes.
    QCoreApplication::processEvents();
    return test->createdCount == test->tasksTotal &&
           test->rightCount + test->wrongCount == test->tasksTotal && !frmMain->lblMark->Caption().IsEmpty();
}

} // namespace

int main(int argc, char* argv[]) {
    const long tests = argc > 1 ? std::atol(argv[1]) : 10000;
    const long warmUp = argc > 2 ? std::atol(argv[2]) : 200;
    if (tests <= warmUp || warmUp < 0) {
        std::fprintf(stderr, "usage: soak [tests [warm-up tests]], with more tests than warm-up tests\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TApplication application(1, argv);
    long exceptions = 0;
    Application->OnException = [&exceptions](TObject*, const std::exception& error) {
        if (exceptions++ == 0) {
            std::fprintf(stderr, "exception shown: %s\n", error.what());
        }
    };
    Application->OnMessageBox = [](const String&, const String&, int) {
        return IDOK;
    };
    Application->Initialize();
    Application->CreateForm(frmMain);
    Application->CreateForm(frmSettings);
    frmMain->Show(); // FormShow starts the first test
    QCoreApplication::processEvents();

    long residentAfterWarmUp = 0;
    auto measured = std::chrono::steady_clock::now();
    for (long i = 0; i < tests; ++i) {
        if (i == warmUp) {
            residentAfterWarmUp = ResidentKb();
            measured = std::chrono::steady_clock::now();
        }
        if (!RunOneTest(i) || exceptions > 0) {
            std::fprintf(stderr, "test %ld did not run to its end\n", i);
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - measured).count();
    const long residentAtEnd = ResidentKb();
    const long growth = residentAtEnd - residentAfterWarmUp;
    const int cardsPerTest = currentTest->tasksTotal;

    std::printf("tests:               %ld (%d cards each), %ld of them warm-up\n", tests, cardsPerTest,
                warmUp);
    std::printf("RSS after warm-up:   %ld kB\n", residentAfterWarmUp);
    std::printf("RSS at the end:      %ld kB\n", residentAtEnd);
    std::printf("growth:              %ld kB (at most %ld kB allowed)\n", growth, allowedGrowthKb);
    std::printf("speed after warm-up: %.0f tests/s, %.0f cards/s\n",
                static_cast<double>(tests - warmUp) / seconds,
                static_cast<double>((tests - warmUp) * cardsPerTest) / seconds);
    return residentAfterWarmUp > 0 && growth <= allowedGrowthKb ? 0 : 1;
}
