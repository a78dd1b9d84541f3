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
#include "platform/controls/ScrollBox.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Windows.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int windowWidth = 1920;
constexpr int windowHeight = 1080;
constexpr int cards = 50;

TPanel* NewFlatPanel(TWinControl* parent, int left, int top, int width, int height, TColor colour) {
    auto* panel = new TPanel(parent);
    panel->SetParent(parent);
    panel->SetBounds(left, top, width, height);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(colour);
    return panel;
}

TShape* NewShape(TWinControl* parent, const TPen& pen, const TBrush& brush, TShapeType kind, QRect bounds) {
    auto* shape = new TShape(parent);
    shape->SetParent(parent);
    shape->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    shape->SetPen(&pen);
    shape->SetBrush(&brush);
    shape->SetShape(kind);
    return shape;
}

TLabel* NewLabel(TWinControl* parent, const TFont& font, int left, int top, const String& text) {
    auto* label = new TLabel(parent);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetFont(&font);
    label->SetCaption(text);
    return label;
}

// The main window's work region and status bar, with every card of a 50-equation test in it.
struct Scene {
    std::unique_ptr<TForm> form;
    TLabel* clock = nullptr;
    TLabel* equation = nullptr; // on the newest card, scrolled into view

    Scene() {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, windowWidth, windowHeight);
        form->SetColor(0xEEFFCC);

        TPanel* status = NewFlatPanel(form.get(), 0, windowHeight - 62, windowWidth, 62, 0xDDDD80);
        status->SetAlign(alBottom);
        TFont statusFont;
        statusFont.SetName("Lucida Console");
        statusFont.SetHeight(-19);
        statusFont.SetColor(0x909020);
        clock = NewLabel(status, statusFont, windowWidth - 106, 24, "00:00");
        NewLabel(status, statusFont, 32, 24, "Правильных ответов: 20");

        auto* work = new TScrollBox(form.get());
        work->SetParent(form.get());
        work->SetBounds(72, 140, 729, windowHeight - 140 - 144);
        work->SetBorderStyle(bsNone);
        work->SetColor(0x99DD66);
        work->HorzScrollBar()->SetVisible(false);

        TPen pale;
        pale.SetColor(0xEEFFCC);
        TBrush paleFill;
        paleFill.SetColor(0xEEFFCC);
        TPen frame;
        frame.SetColor(0x669944);
        TBrush white;
        white.SetColor(0xFFFFFF);
        TPen dotted;
        dotted.SetColor(0x587942);
        dotted.SetStyle(psDot);
        TBrush green;
        green.SetColor(0x99DD66);
        TFont cardFont;
        cardFont.SetName("Lucida Console");
        cardFont.SetHeight(18);
        cardFont.SetColor(0x003300);
        TPicture leftMarker;
        leftMarker.SetImage(QImage(17, 36, QImage::Format_RGB32));
        TPicture rightMarker;
        rightMarker.SetImage(QImage(15, 36, QImage::Format_RGB32));

        for (int k = 0; k < cards; ++k) {
            if (k > 0) {
                NewShape(work, dotted, green, stRectangle, {78, 130 * k - 20, 587, 1});
            }
            TPanel* card = NewFlatPanel(work, 0, 130 * k, 709, 90, 0x99DD66);
            NewShape(card, pale, paleFill, stRectangle, {0, 0, 34, 90});
            NewShape(card, frame, white, stRoundRect, {0, 0, 709, 90});
            for (auto [picture, left] : {std::pair{&leftMarker, 1}, std::pair{&rightMarker, 693}}) {
                auto* image = new TImage(card);
                image->SetParent(card);
                image->SetLeft(left);
                image->SetTop(27);
                image->SetPicture(picture);
                image->SetWidth(picture->Width());
                image->SetHeight(picture->Height());
            }
            equation = NewLabel(card, cardFont, 59, 15, "-12x + 7 - 3x + 4 = 15 + x - 10 + 2x");
            NewLabel(card, cardFont, 94, 61, "x = ");
            auto* answer = new TEdit(card);
            answer->SetParent(card);
            answer->SetBounds(144, 61, 50, 20);
            answer->SetFont(&cardFont);
            answer->SetColor(0xEEFFCC);
            answer->SetBorderStyle(bsNone);
            answer->SetBevelInner(bvLowered);
            answer->SetBevelOuter(bvNone);
            answer->SetBevelKind(bkSoft);
            SendMessage(answer->Widget(), EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(3, 0));
            SendMessage(answer->Widget(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, 3));
        }
        work->VertScrollBar()->SetPosition(work->VertScrollBar()->Range()); // the newest card in view
        form->Show();
        QApplication::processEvents();
    }
};

// Made in main, after the application object, and gone before it.
Scene* scene = nullptr;

Scene& TheScene() {
    return *scene;
}

// Collects what every widget of the window paints, in window coordinates.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* window)
        : window(window) {
        qApp->installEventFilter(this);
    }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }

    QRegion painted;
    int events = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget->window() == window) {
                ++events;
                painted +=
                    static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(window, QPoint()));
            }
        }
        return false;
    }

private:
    QWidget* window;
};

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
        window->repaint();
    }
    state.counters["window_px"] = double(window->width()) * window->height();
    state.counters["painted_px_per_repaint"] = double(AreaOf(recorder.painted));
    state.counters["paints_per_repaint"] = recorder.events / double(state.iterations());
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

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
    QApplication::processEvents();
    PaintRecorder recorder(window);
    QRegion allowed;
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", tick / 60 % 60, tick % 60);
        // The label's rectangle in window coordinates, before and after: a new width uncovers ground.
        const QPoint origin = label->Parent()->Widget()->mapTo(window, QPoint());
        allowed += label->BoundsRect().translated(origin);
        label->SetCaption(state.range(0) == 0 ? String(text) : String(text) + String(" + 3x = 15"));
        allowed += label->BoundsRect().translated(origin);
        QApplication::processEvents();
    }
    const double iterations = double(state.iterations());
    const double windowArea = double(window->width()) * window->height();
    const long long outside = AreaOf(recorder.painted - allowed);
    state.counters["paints_per_change"] = recorder.events / iterations;
    state.counters["repainted_px"] = double(AreaOf(recorder.painted));
    state.counters["label_px"] = double(AreaOf(allowed));
    state.counters["window_px"] = windowArea;
    state.counters["repainted_share_of_window"] = double(AreaOf(recorder.painted)) / windowArea;
    state.counters["outside_label_px"] = double(outside);
    if (outside > 0) {
        state.SkipWithError("the repaint went beyond the label's rectangle");
    }
}
BENCHMARK(BM_LabelCaptionRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunLayerBenchmarks(argc, argv, scene);
}
