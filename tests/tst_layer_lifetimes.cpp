#include "tests/LayerTest.h"

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/StdCtrls.h"
#include "tests/TestMain.h"

#include <QCoreApplication>
#include <QTest>

using namespace layertest;

// Application objects one after the other in one process, each starting Qt's application of its own,
// as a program or a test may make them: each starts with nothing the one before kept.
class TestLayerLifetimes : public QObject {
    Q_OBJECT

private slots:
    void nextApplicationStartsClean();
};

namespace {

bool Empty(const LayerState& state) {
    return state.fontFamilies.isEmpty() && state.cellPixelSizes.isEmpty() && state.sharedFonts.empty() &&
           state.drawnShapes.isEmpty() && state.editPalettes.isEmpty() && state.placing.empty() &&
           !state.showQueued && state.surfaces.empty();
}

struct Lifetime {
    bool startedEmpty = false;
    bool cached = false; // each cache holds something once the form has painted
    bool placedControlShown = false;
    QImage picture;
};

// One application's life: a form with a dialog drawn inside it, a label in a font of a given cell
// height, an edit and a round shape, and a panel placed last whose showing is still queued as the
// application goes.
Lifetime Live() {
    char name[] = "tst_layer_lifetimes";
    char* argv[] = {name, nullptr};
    TApplication application(1, argv);
    Lifetime life;
    const LayerState* state = TheLayerState();
    if (!state) {
        return life;
    }
    life.startedEmpty = Empty(*state);
    application.Initialize();
    TForm* form = nullptr;
    application.CreateForm(form);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 300, 200);
    form->SetColor(clWhite);
    form->Show();
    auto* dialog = new TForm(form);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(0, 0, 60, 40);
    dialog->SetPosition(poMainFormCenter);
    dialog->Show();
    dialog->Hide();
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetBounds(10, 10, 200, 24);
    label->Font()->SetName("Times New Roman");
    label->Font()->SetHeight(20);
    label->SetCaption("x = 5");
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 50, 80, 21);
    edit->SetColor(0xEEFFCC);
    auto* shape = new TShape(form);
    shape->SetParent(form);
    shape->SetBounds(120, 80, 100, 60);
    shape->SetShape(stRoundRect);
    // Shown by the event loop, with nothing else asking for it.
    life.placedControlShown = QTest::qWaitFor([edit] { return edit->Widget()->isVisible(); }, 2000);
    life.picture = Grab(form);
    life.cached = !state->fontFamilies.isEmpty() && !state->cellPixelSizes.isEmpty() &&
                  !state->sharedFonts.empty() && !state->drawnShapes.isEmpty() &&
                  !state->editPalettes.isEmpty() && !state->surfaces.empty();
    auto* late = new TPanel(form);
    late->SetParent(form);
    return life;
}

} // namespace

void TestLayerLifetimes::nextApplicationStartsClean() {
    const Lifetime first = Live();
    QVERIFY(!QCoreApplication::instance());
    QVERIFY(!TheLayerState());
    const Lifetime second = Live();

    QVERIFY(first.startedEmpty);
    QVERIFY(first.cached);
    QVERIFY(first.placedControlShown);
    QVERIFY(second.startedEmpty);
    QVERIFY(second.cached);
    // The first application's queued showing went with it and holds up none of the second's.
    QVERIFY(second.placedControlShown);
    QVERIFY(!first.picture.isNull());
    QCOMPARE(second.picture, first.picture);
}

TRAINER_TEST_MAIN(TestLayerLifetimes, testmain::None)

#include "tst_layer_lifetimes.moc"
