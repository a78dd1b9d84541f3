// Enter in a card to the next card on screen, on the real main window (offscreen), and the memory
// one card takes.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryFile>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "equation/Expression.h"
#include "forms/Unit1.h"
#include "forms/settings.h"
#include "platform/Platform.h"
#include "sheet/Task.h"
#include "sheet/Test.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int sheetSize = Test::slotCount; // no end of the test in the way of the measured cards

// The active card's root typed into its box key by key, as a pupil types it, so that the Enter
// measured reads a number and marks the card right.
void TypeTheRoot() {
    const Task* task = currentTest->tasks[currentTest->createdCount - 1];
    for (const QChar c : QString::number(task->expression->GetAnswer())) {
        const Qt::Key key = c == '-' ? Qt::Key_Minus : Qt::Key(Qt::Key_0 + c.digitValue());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

void PressEnter() {
    QWidget* focus = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(QApplication::focusWidget(), &release);
}

// What one repetition times: the Enter and everything the event loop then does for it, the paint
// included. Not inlined, so that a profiler can be told to look at this alone.
[[gnu::noinline]] void EnterAndSettle() {
    PressEnter();
    QCoreApplication::processEvents();
}

// A new sheet whose card `card` (from 1) is the active one, its root typed, painted and settled.
void SheetAt(int card) {
    delete currentTest;
    currentTest = nullptr;
    currentTest = new Test(frmMain->sbxWorkRegion, 0, 0, sheetSize, 3, 15);
    for (int answered = 1; answered < card; ++answered) {
        currentTest->AnswerCurrent();
    }
    QCoreApplication::processEvents();
    TypeTheRoot();
    QCoreApplication::processEvents();
}

double HeapBytes() {
    return static_cast<double>(mallinfo2().uordblks);
}

double ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double Max(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// Registered first, to run while resident memory still grows. Heap and resident memory of 100 cards, 99 of
// them answered with their badges and separators, each painted on its way, per card; and what the heap keeps
// once a sheet is released. Resident memory grows with the first sheet only: later ones reuse the pages the
// earlier ones freed. Qt's font and text caches fill during the first sheets, so what the heap keeps is
// counted over the last ones, where it should be near 0.
void MemoryPerCard(benchmark::State& state) {
    constexpr int settledAfter = 25;
    delete currentTest;
    currentTest = nullptr;
    QCoreApplication::processEvents();
    double heap = 0;
    double resident = 0;
    double kept = 0;
    int sheet = 0;
    for (auto _ : state) {
        const double heapBefore = HeapBytes();
        const double residentBefore = ResidentBytes();
        currentTest = new Test(frmMain->sbxWorkRegion, 0, 0, sheetSize, 3, 15);
        // Each card painted while it is on screen, as the pupil sees it.
        for (int answered = 1; answered < sheetSize; ++answered) {
            currentTest->AnswerCurrent();
            QCoreApplication::processEvents();
        }
        heap += (HeapBytes() - heapBefore) / sheetSize;
        if (sheet == 0) {
            resident = (ResidentBytes() - residentBefore) / sheetSize;
        }
        delete currentTest;
        currentTest = nullptr;
        QCoreApplication::processEvents();
        if (++sheet > settledAfter) {
            kept += HeapBytes() - heapBefore;
        }
    }
    const auto sheets = static_cast<double>(state.iterations());
    state.counters["heap_bytes_per_card"] = heap / sheets;
    state.counters["rss_bytes_per_card_first_sheet"] = resident;
    state.counters["heap_bytes_kept_per_released_sheet"] = kept / std::max(1.0, sheets - settledAfter);
}
BENCHMARK(MemoryPerCard)->Iterations(35)->Unit(benchmark::kMillisecond);

// One Enter per repetition: the card answered with its badge, the next card made and focused, the
// region scrolled, and the frame painted by the event loop as it would be on screen.
void EnterToNextCard(benchmark::State& state) {
    const int card = static_cast<int>(state.range(0));
    for (auto _ : state) {
        SheetAt(card);
        const auto start = std::chrono::steady_clock::now();
        EnterAndSettle();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
    }
    if (currentTest->createdCount != card + 1 || !currentTest->tasks[card]->answerEdit->Focused()) {
        state.SkipWithError("Enter did not bring the next card");
    } else if (currentTest->rightCount != 1) {
        state.SkipWithError("the typed root was not read as the right answer");
    }
}
BENCHMARK(EnterToNextCard)
    ->Arg(1)
    ->Arg(50)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(300)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char* argv[]) {
    // A 1280 x 1024 screen, on which the work region shows about 540,000 pixels, whatever the
    // caller's environment would give: the figures are comparable only on the same screen.
    QTemporaryFile screen;
    if (!screen.open()) {
        std::fprintf(stderr, "bench_sheet: no temporary file for the screen's description\n");
        return 1;
    }
    screen.write(R"({ "screens": [ { "name": "bench", "x": 0, "y": 0, "width": 1280, "height": 1024,
                                     "logicalDpi": 96, "logicalBaseDpi": 96 } ] })");
    screen.flush();
    for (const char* name : {"QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_USE_PHYSICAL_DPI"}) {
        if (qEnvironmentVariableIsSet(name)) {
            std::fprintf(stderr, "bench_sheet: %s=%s ignored, the bench runs on its own 1280 x 1024 screen\n",
                         name, qgetenv(name).constData());
            qunsetenv(name);
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    TApplication application(1, argv);
    Application->Initialize();
    Application->CreateForm(frmMain);
    Application->CreateForm(frmSettings);
    frmMain->Show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete currentTest;
    currentTest = nullptr;
    return 0;
}
