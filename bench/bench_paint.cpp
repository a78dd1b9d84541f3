// Painting of the component layer on the offscreen platform: a full repaint of a full-HD window
// holding a whole test's worth of cards, and the repaint after one label's caption changes, which
// must touch that label's rectangle only.

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>

#include "bench/LayerBench.h"
#include "platform/application/Application.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ScrollBox.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Windows.h"
#include "sheet/ControlFactory.h"
#include "sheet/Palette.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int windowWidth = 1920;
constexpr int windowHeight = 1080;
constexpr int cards = 50;

// The main window's work region and status bar, with every card of a 50-equation test in it, made by
// the program's own factory in the program's colours, each card in its active look.
struct Scene {
    // Holds the window for as long as the scene lives. The two label pointers below own nothing
    // and must not be used once the form is gone.
    std::unique_ptr<TForm> form;
    TLabel* clock = nullptr;
    TLabel* equation = nullptr; // on the newest card, scrolled into view

    Scene() {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, windowWidth, windowHeight);
        form->SetColor(Palette::paleGround);

        TPanel* status = NewPanel(form.get(), Palette::statusGround, 0, windowHeight - 62, windowWidth, 62);
        status->SetAlign(alBottom);
        const std::unique_ptr<TFont> statusFont(NewFont("Lucida Console", -19, Palette::statusInk));
        clock = NewLabel(status, statusFont.get(), windowWidth - 106, 24, "00:00");
        NewLabel(status, statusFont.get(), 32, 24, "Правильных ответов: 20");

        auto* work = new TScrollBox(form.get());
        work->SetParent(form.get());
        work->SetBounds(72, 140, 729, windowHeight - 140 - 144);
        work->SetBorderStyle(bsNone);
        work->SetColor(Palette::workGreen);
        work->HorzScrollBar()->SetVisible(false);

        const std::unique_ptr<TPen> pale(NewPen(Palette::paleGround));
        const std::unique_ptr<TBrush> paleFill(NewBrush(Palette::paleGround));
        const std::unique_ptr<TPen> frame(NewPen(Palette::frameGreen));
        const std::unique_ptr<TBrush> white(NewBrush(Palette::activeGround));
        const std::unique_ptr<TPen> dotted(NewPen(Palette::oliveInk));
        dotted->SetStyle(psDot);
        const std::unique_ptr<TBrush> green(NewBrush(Palette::workGreen));
        const std::unique_ptr<TFont> cardFont(NewFont("Lucida Console", 18, Palette::activeInk));
        // The markers' templates, as the main window holds its pictures: owned, never shown.
        TImage leftMarker(nullptr);
        leftMarker.Picture()->SetImage(QImage(17, 36, QImage::Format_RGB32));
        TImage rightMarker(nullptr);
        rightMarker.Picture()->SetImage(QImage(15, 36, QImage::Format_RGB32));

        for (int k = 0; k < cards; ++k) {
            if (k > 0) {
                NewShape(work, dotted.get(), green.get(), stRectangle, 78, 130 * k - 20, 587, 1);
            }
            TPanel* card = NewPanel(work, Palette::workGreen, 0, 130 * k, 709, 90);
            NewShape(card, pale.get(), paleFill.get(), stRectangle, 0, 0, 34, 90);
            NewShape(card, frame.get(), white.get(), stRoundRect, 0, 0, 709, 90);
            NewImage(card, 1, 27, &leftMarker);
            NewImage(card, 693, 27, &rightMarker);
            equation = NewLabel(card, cardFont.get(), 59, 15, "-12x + 7 - 3x + 4 = 15 + x - 10 + 2x");
            NewLabel(card, cardFont.get(), 94, 61, "x = ");
            NewAnswerEdit(card, cardFont.get(), Palette::paleGround, 144, 61, 50, 20)->SetBevelKind(bkSoft);
        }
        work->VertScrollBar()->SetPosition(work->VertScrollBar()->Range()); // the newest card in view
        form->Show();
        QApplication::processEvents();
    }
};

// Made in main, after the application object, and gone before it.
Scene* scene = nullptr;

// There is no check for null: a benchmark may call this only after main has set the pointer.
// Registration alone doesn't run the benchmark functions, so it can come earlier.
Scene& TheScene() {
    return *scene;
}

// Collects what every widget of the window paints, in window coordinates.
class PaintRecorder : public QObject {
    Q_OBJECT

public:
    explicit PaintRecorder(QWidget* window)
        : window(window) {
        // A filter on the application object sees the events of every widget in the GUI thread, so
        // the children need no filters of their own.
        qApp->installEventFilter(this);
    }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }

    // A union over the recorder's whole life: an area painted twice counts once here, while the
    // event counter grows with each paint.
    QRegion painted;
    int events = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget->window() == window) {
                ++events;
                // A paint event's region is in the widget's own coordinates. For a widget whose
                // corner is at (72, 140) in the window, a dirty rectangle at (0, 0) is recorded at
                // (72, 140).
                painted +=
                    static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(window, QPoint()));
            }
        }
        // Returning false passes the event on, so the widget still paints and the measured work
        // stays whole.
        return false;
    }

private:
    QWidget* window;
};

// The rectangles of a QRegion don't overlap, so their areas can simply be added: 10 x 20 and 5 x 4
// give 220.
long long AreaOf(const QRegion& region) {
    long long area = 0;
    for (const QRect& rect : region) {
        area += static_cast<long long>(rect.width()) * rect.height();
    }
    return area;
}

void BM_FullRepaint(benchmark::State& state) {
    QWidget* window = TheScene().form->Widget();
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    PaintRecorder recorder(window);
    for (auto _ : state) {
        // Every widget dirty, then painted at once: the whole window, each child included.
        for (QWidget* widget : widgets) {
            widget->update();
        }
        // repaint() paints before it returns, so the loop needs no event processing.
        window->repaint();
    }
    state.counters["window_px"] = double(window->width()) * window->height();
    // Not divided by the iterations, because repeats of the same area add nothing to the union.
    // The paint events on the next line are a running total and have to be divided.
    state.counters["painted_px_per_repaint"] = double(AreaOf(recorder.painted));
    state.counters["paints_per_repaint"] = recorder.events / double(state.iterations());
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// Renders the window with its children into a new pixmap each time, so the pixmap's creation is
// part of the time. No recorder is installed here, which keeps the event filter's cost out.
void BM_FullGrab(benchmark::State& state) {
    QWidget* window = TheScene().form->Widget();
    for (auto _ : state) {
        benchmark::DoNotOptimize(window->grab());
    }
}
BENCHMARK(BM_FullGrab)->Unit(benchmark::kMillisecond);

// Arg 0: the status bar's clock label ticks; arg 1: the newest card's equation label changes.
void BM_LabelCaptionRepaint(benchmark::State& state) {
    TLabel* label = state.range(0) == 0 ? TheScene().clock : TheScene().equation;
    QWidget* window = TheScene().form->Widget();
    // Clears what earlier benchmarks left pending before the recorder starts, or those paints
    // would count as this label's.
    QApplication::processEvents();
    PaintRecorder recorder(window);
    QRegion allowed;
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        char text[16];
        // Tick 75 gives "01:15", and tick 3600 wraps to "00:00". The text never exceeds five
        // characters, well within the buffer.
        std::snprintf(text, sizeof text, "%02d:%02d", tick / 60 % 60, tick % 60);
        // The label's rectangle in window coordinates, before and after: a new width uncovers ground.
        const QPoint origin = label->Parent()->Widget()->mapTo(window, QPoint());
        // The bounds are relative to the label's parent, so the parent's origin is added. The
        // clock, at (1814, 24) in a status bar at (0, 1018), lands at (1814, 1042) in the window.
        allowed += label->BoundsRect().translated(origin);
        label->SetCaption(state.range(0) == 0 ? String(text) : String(text) + String(" + 3x = 15"));
        allowed += label->BoundsRect().translated(origin);
        // Paints left pending by the caption change run here, inside the timed loop and while the
        // recorder listens.
        QApplication::processEvents();
    }
    const double iterations = double(state.iterations());
    const double windowArea = double(window->width()) * window->height();
    // Both regions are unions over all iterations, so the comparison covers the run as a whole,
    // not each change by itself.
    const long long outside = AreaOf(recorder.painted - allowed);
    state.counters["paints_per_change"] = recorder.events / iterations;
    state.counters["repainted_px"] = double(AreaOf(recorder.painted));
    state.counters["label_px"] = double(AreaOf(allowed));
    state.counters["window_px"] = windowArea;
    state.counters["repainted_share_of_window"] = double(AreaOf(recorder.painted)) / windowArea;
    state.counters["outside_label_px"] = double(outside);
    if (outside > 0) {
        // Marks this benchmark as failed in the report. The process still exits with 0, as main
        // ignores the result.
        state.SkipWithError("the repaint went beyond the label's rectangle");
    }
}
BENCHMARK(BM_LabelCaptionRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunLayerBenchmarks(argc, argv, scene);
}

#include "bench_paint.moc"
