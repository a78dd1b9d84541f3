// A long text in an edit of the layer, on the offscreen platform: the repaint (the caret's blink
// repaints the box), a key typed at its end, and a paste of 10 MB, each against the same on a box
// holding one short answer.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "bench/LayerBench.h"
#include "platform/application/Application.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Graphics.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The card's answer box: its font and size.
struct Scene {
    Scene() {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 100);
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        TFont font;
        font.SetName(String("Lucida Console"));
        font.SetHeight(18);
        edit->SetFont(&font);
        edit->SetBounds(10, 10, 200, 26);
        form->Show();
        box = form->Widget()->findChild<QLineEdit*>();
        box->setFocus();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TForm> form;
    TEdit* edit = nullptr;
    QLineEdit* box = nullptr;
};
Scene* scene = nullptr;

QString Digits(qsizetype length) {
    QString text(length, QChar('7'));
    return text;
}

void SetLength(qsizetype length) {
    scene->box->setText(Digits(length));
    scene->box->end(false);
    scene->box->repaint();
}

void Key(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(scene->box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(scene->box, &release);
}

// Arg: the text's length; 1 is the baseline, a typed answer.
void BM_Repaint(benchmark::State& state) {
    SetLength(state.range(0));
    for (auto _ : state) {
        scene->box->repaint();
    }
    state.counters["length"] = double(scene->box->text().size());
}
BENCHMARK(BM_Repaint)->Arg(1)->Arg(32767)->Unit(benchmark::kMicrosecond);

// A digit typed at the end and taken back, each painted.
void BM_TypeAtEnd(benchmark::State& state) {
    SetLength(state.range(0));
    for (auto _ : state) {
        Key(Qt::Key_5, "5");
        scene->box->repaint();
        Key(Qt::Key_Backspace, QString());
        scene->box->repaint();
    }
    state.counters["length"] = double(scene->box->text().size());
}
BENCHMARK(BM_TypeAtEnd)->Arg(1)->Arg(32766)->Unit(benchmark::kMicrosecond);

// Ctrl+V of a clipboard of Arg characters into an empty box, and its paint.
void BM_Paste(benchmark::State& state) {
    QGuiApplication::clipboard()->setText(Digits(state.range(0)));
    for (auto _ : state) {
        scene->box->clear();
        Key(Qt::Key_V, QString(), Qt::ControlModifier);
        scene->box->repaint();
    }
    state.counters["length"] = double(scene->box->text().size());
}
BENCHMARK(BM_Paste)->Arg(1)->Arg(10 * 1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunLayerBenchmarks(argc, argv, scene);
}
