#include "tests/LayerTest.h"

#include "platform/controls/Buttons.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/ScrollBox.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Windows.h"
#include "platform/text/SysUtils.h"
#include "tests/TestMain.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <type_traits>
#include <vector>

using namespace layertest;

namespace {

constexpr TColor workGreen = 0x99DD66;

// Makes a plain coloured rectangle whose parent (where it shows) and owner (which also destroys
// it) may differ; with no owner given, the parent is both. The caller gets a bare pointer and need
// not delete it. The bevel is switched off so that the colour runs up to the panel's edges, where
// some tests sample pixels.
TPanel* NewFlatPanel(TWinControl* parent, QRect bounds, TColor colour, TComponent* owner = nullptr) {
    auto* panel = new TPanel(owner ? owner : parent);
    panel->SetParent(parent);
    panel->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    panel->SetBevelOuter(bvNone);
    panel->SetColor(colour);
    return panel;
}

// The work region of the main window: 729 x 475, no border, no horizontal bar.
TScrollBox* NewWorkRegion(TWinControl* parent) {
    auto* box = new TScrollBox(parent);
    box->SetParent(parent);
    box->SetBounds(72, 140, 729, 475);
    box->SetBorderStyle(bsNone);
    box->SetColor(workGreen);
    // Without a horizontal bar the client height stays the full 475 pixels, the figure the
    // expected scroll positions are worked out from.
    box->HorzScrollBar()->SetVisible(false);
    return box;
}

// Counts the destructions of the controls it is mixed into, to show that each goes exactly once.
int destroyedLabels = 0;
// Inherits the base constructors unchanged, so it can stand wherever a TLabel is expected; the
// virtual destructor counts even when the layer deletes it through a base pointer.
class CountedLabel : public TLabel {
public:
    using TLabel::TLabel;
    ~CountedLabel() override { ++destroyedLabels; }
};

// Like destroyedLabels, this is a global that outlives a test, so a test that reads the counters
// sets both to 0 first.
int destroyedEdits = 0;
class CountedEdit : public TEdit {
public:
    using TEdit::TEdit;
    ~CountedEdit() override { ++destroyedEdits; }
};

// The parent is also the owner, so the button goes when the panel or form it lies on goes. The
// cursor is set on the button itself, which is what the cursor test compares with the ground
// around it.
TSpeedButton* NewHandButton(TWinControl* parent, QRect bounds) {
    auto* button = new TSpeedButton(parent);
    button->SetParent(parent);
    button->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    button->SetCursor(crHandPoint);
    return button;
}

// Where a widget was when it first showed.
class ShowWatch : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so the watch may go before the
    // widget does. It has to be installed before the widget can show, or the first show is missed.
    explicit ShowWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A default QRect is not valid, so it stands for "nothing recorded yet"; later shows leave
        // the first geometry in place.
        if (event->type() == QEvent::Show && !shownAt.isValid()) {
            shownAt = static_cast<QWidget*>(watched)->geometry();
        }
        // False lets the event go on to the widget, which would otherwise not take part in its own
        // show.
        return false;
    }
    QRect shownAt;
};

} // namespace

class TestLayerForms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void placedControlShowsOnlyWherePlaced();
    void scrollBoxRangeFollowsChildren();
    void scrollBoxPositionStaysInRange_data();
    void scrollBoxPositionStaysInRange();
    void scrollBoxChildrenSitAtVisibleCoordinates();
    void scrollBoxAlignedChildFillsClientHeightAndStays();
    void scrollBoxRemovingChildrenPullsPositionBack_data();
    void scrollBoxRemovingChildrenPullsPositionBack();
    void scrollBoxOnScreenMatchesFreshPaint_data();
    void scrollBoxOnScreenMatchesFreshPaint();

    void alignAndAnchorsHoldOnResize_data();
    void alignAndAnchorsHoldOnResize();
    void autoSizedLabelKeepsItsTextWidth();
    void flagSetsHoldOneKindOfFlag();

    void maximisedFormTakesTheScreen();
    void onShowRunsBeforeTheWindowIsVisible();
    void mainFormCentredDialogKeepsItsPlace();
    void modalFormHasNoDefaultOrCancelKey();
    void modalLoopKeepsOtherTimersRunning();
    void focusReturnsBelowAfterModal_data();
    void focusReturnsBelowAfterModal();

    void roundRegionShapesFramelessForm_data();
    void roundRegionShapesFramelessForm();
    void handCursorOnlyOverHandButtons();
    void qtOwnTextsAreRussian();

    void destroyingControlLeavesParentAndOwner();
    void destroyingParentDestroysChildrenOwnedElsewhere();
    void destroyingOwnerTakesChildFromParent();
    void formsInsideGoInEitherOrder_data();
    void formsInsideGoInEitherOrder();
    void mainFormGoingTakesItsMessageBoxAlong();

private:
    void ShowNewMainForm();

    TForm* mainForm = nullptr; // the application's main form: the form below every modal one
};

void TestLayerForms::initTestCase() {
    ShowNewMainForm();
}

void TestLayerForms::ShowNewMainForm() {
    Application->CreateForm(mainForm);
    mainForm->SetBorderStyle(bsNone);
    mainForm->SetBounds(0, 0, 640, 480);
    QCOMPARE(Application->MainForm(), mainForm);
    mainForm->Show();
    QVERIFY(QTest::qWaitForWindowActive(mainForm->Widget()));
}

void TestLayerForms::cleanupTestCase() {
    delete mainForm;
    // The application must let go of the form when it is destroyed. The cast gives both sides of
    // the comparison the same type.
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(nullptr));
}

// The range is the lowest bottom edge among the visible children, measured in content coordinates.
// Each step below changes one child and reads the range at once, without running the event loop,
// so the range has to follow immediately.
void TestLayerForms::scrollBoxRangeFollowsChildren() {
    auto form = ShownForm(900, 700, 0xEEFFCC);
    TScrollBox* box = NewWorkRegion(form.get());
    TControlScrollBar* bar = box->VertScrollBar();
    QCOMPARE(bar->Range(), 0);

    NewFlatPanel(box, {0, 0, 709, 90}, clWhite);
    QCOMPARE(bar->Range(), 90);
    // A range of 90 fits into the client height of 475, so there is nothing to scroll and the bar
    // stays hidden.
    QVERIFY(!bar->IsScrollBarVisible());
    // Cards follow at steps of 130, so number fifty starts at 49 x 130 = 6370 and ends at 6460.
    TPanel* last = NewFlatPanel(box, {0, 6370, 709, 90}, clWhite); // the fiftieth card
    QCOMPARE(bar->Range(), 6460);
    QVERIFY(bar->IsScrollBarVisible());
    last->SetHeight(120);
    QCOMPARE(bar->Range(), 6490);

    // A child placed while scrolled is placed in visible coordinates: the content is that plus the position.
    bar->SetPosition(1000);
    NewFlatPanel(box, {0, 6000, 709, 90}, clWhite);
    // 1000 (position) + 6000 (top) + 90 (height) = 7090.
    QCOMPARE(bar->Range(), 7090);
    // Shapes count like panels; hidden children do not count.
    auto* shape = new TShape(box);
    shape->SetParent(box);
    shape->SetBounds(78, 7000, 587, 1);
    // Still scrolled by 1000, so the shape ends at 1000 + 7000 + 1 = 8001; hiding it brings back
    // the 7090 of the lowest panel.
    QCOMPARE(bar->Range(), 8001);
    shape->Hide();
    QCOMPARE(bar->Range(), 7090);
}

// Each row asks for one position and names the one that must result: requests below 0 end at 0,
// requests beyond the end stop at the end, and the end itself is still allowed.
void TestLayerForms::scrollBoxPositionStaysInRange_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("position");

    // Range 6460 in a client height of 475: the end is 5985.
    QTest::newRow("above the top") << -10 << 0;
    QTest::newRow("top") << 0 << 0;
    QTest::newRow("inside") << 100 << 100;
    QTest::newRow("end") << 5985 << 5985;
    QTest::newRow("past the end") << 5995 << 5985;
    QTest::newRow("far past the end") << 1000000 << 5985;
}

void TestLayerForms::scrollBoxPositionStaysInRange() {
    QFETCH(int, requested);
    QFETCH(int, position);

    auto form = ShownForm(900, 700, 0xEEFFCC);
    TScrollBox* box = NewWorkRegion(form.get());
    TPanel* first = NewFlatPanel(box, {0, 0, 709, 90}, clWhite);
    TPanel* last = NewFlatPanel(box, {0, 6370, 709, 90}, clWhite);
    // From a bar still at 0, the rows that expect 0 would pass even if SetPosition did nothing.
    box->VertScrollBar()->SetPosition(3000); // start from somewhere in the middle
    box->VertScrollBar()->SetPosition(requested);
    QCOMPARE(box->VertScrollBar()->Position(), position);
    QCOMPARE(first->Top(), -position);
    QCOMPARE(last->Top(), 6370 - position);
    // The control's own Top and the Qt widget's y are separate values that must move together. At
    // the end position both are 6370 - 5985 = 385.
    QCOMPARE(last->Widget()->y(), 6370 - position);
}

// A control is given its parent first and its place one property after another: it shows where it
// ends up, never at the default bounds or a step on the way. One destroyed before it shows leaves
// nothing behind, and one focused as soon as it is made takes the focus.
void TestLayerForms::placedControlShowsOnlyWherePlaced() {
    auto form = ShownForm(400, 300, clWhite);
    QVERIFY(QTest::qWaitForWindowExposed(form->Widget()));
    auto* panel = new TPanel(form.get());
    // Watching starts before the panel gets its parent, so a show at any step of the placing below
    // would be recorded with the bounds of that moment.
    const ShowWatch watch(panel->Widget());
    panel->SetParent(form.get());
    panel->SetLeft(120);
    panel->SetTop(90);
    panel->SetWidth(60);
    panel->SetHeight(30);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(0x0000FF);
    panel->SetVisible(true);
    // This panel is destroyed before the event loop next runs. The waiting in QTRY_VERIFY below
    // then gives anything still queued for it the chance to run.
    auto* gone = new TPanel(form.get());
    gone->SetParent(form.get());
    delete gone;
    QTRY_VERIFY(panel->Widget()->isVisible());
    QCOMPARE(watch.shownAt, QRect(120, 90, 60, 30));
    // The centre of the panel: 120 + 60 / 2 and 90 + 30 / 2.
    QCOMPARE(ColourAt(Grab(form.get()), 150, 105), TColor(0x0000FF));

    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 200, 50, 20);
    // The focus is requested straight after placing, with no wait for the edit to show; the
    // request must still hold once it does, hence the retrying check.
    edit->SetFocus();
    QTRY_VERIFY(edit->Focused());
}

// Checks by pixels that panels, which have widgets, and shapes, which do not, scroll by the same
// amount. At 5985 the separator lies at 365 and the second card starts at 385, so the sample at
// 380 falls into the gap between them and must show the ground.
void TestLayerForms::scrollBoxChildrenSitAtVisibleCoordinates() {
    auto form = ShownForm(900, 700, 0xEEFFCC);
    TScrollBox* box = NewWorkRegion(form.get());
    NewFlatPanel(box, {0, 0, 709, 90}, clWhite);
    NewFlatPanel(box, {0, 6370, 709, 90}, 0xFF0000);
    auto* separator = new TShape(box); // a graphic child, painted by the box itself
    separator->SetParent(box);
    separator->SetBounds(78, 6350, 587, 1);
    separator->Pen()->SetColor(0x587942);

    QImage image = Grab(box);
    QCOMPARE(ColourAt(image, 300, 45), clWhite);
    QCOMPARE(ColourAt(image, 300, 300), workGreen);

    box->VertScrollBar()->SetPosition(5985);
    QCOMPARE(separator->Top(), 6350 - 5985);
    image = Grab(box);
    QCOMPARE(ColourAt(image, 300, 6370 - 5985 + 45), 0xFF0000u);
    QCOMPARE(ColourAt(image, 300, 6350 - 5985), 0x587942u);
    QCOMPARE(ColourAt(image, 300, 6370 - 5985 - 5), workGreen);
    QCOMPARE(ColourAt(image, 300, 45), workGreen); // the first card has gone up out of sight
    // The scroll bar takes the right edge.
    QScrollBar* bar = box->Widget()->findChild<QScrollBar*>();
    QVERIFY(bar && bar->isVisible());
    // Qt's bar must carry the same value as the layer's, as it is the one the user sees and drags.
    QCOMPARE(bar->value(), 5985);
    QCOMPARE(box->ClientWidth(), 729 - TScrollBox::ScrollBarWidth);
}

void TestLayerForms::scrollBoxAlignedChildFillsClientHeightAndStays() {
    auto form = ShownForm(900, 700, 0xEEFFCC);
    TScrollBox* box = NewWorkRegion(form.get());
    auto* strip = new TShape(box);
    strip->SetParent(box);
    strip->SetBounds(0, 0, 34, 475);
    strip->SetAlign(alLeft);
    strip->Pen()->SetColor(0xEEFFCC);
    strip->Brush()->SetColor(0xEEFFCC);
    NewFlatPanel(box, {34, 6370, 675, 90}, clWhite);
    // 6370 + 90 from the panel. An aligned child takes its size from the client area, so counting
    // it would make the range depend on the box's own height.
    QCOMPARE(box->VertScrollBar()->Range(), 6460); // the aligned strip is no content

    box->VertScrollBar()->SetPosition(2000);
    QCOMPARE(strip->BoundsRect(), QRect(0, 0, 34, 475));
    // The new height must reach the strip while the box is scrolled, still starting at 0 and not
    // at -2000. The samples at 5 and 595 then look near its two ends.
    box->SetHeight(600);
    QCOMPARE(strip->BoundsRect(), QRect(0, 0, 34, 600));
    const QImage image = Grab(box);
    QCOMPARE(ColourAt(image, 10, 5), 0xEEFFCCu);
    QCOMPARE(ColourAt(image, 10, 595), 0xEEFFCCu);
    QCOMPARE(ColourAt(image, 40, 595), workGreen);
}

void TestLayerForms::scrollBoxRemovingChildrenPullsPositionBack_data() {
    QTest::addColumn<int>("removed"); // which of the cards at 0, 1000 and 6370 goes
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("position");

    // Without the last card the content ends at 1000 + 90 = 1090, so the position falls from 5985
    // to 1090 - 475 = 615. Without the middle one the last card still sets the range, and nothing
    // may move.
    QTest::newRow("the last") << 2 << 1090 << 1090 - 475;
    QTest::newRow("one in the middle") << 1 << 6460 << 5985;
}

void TestLayerForms::scrollBoxRemovingChildrenPullsPositionBack() {
    QFETCH(int, removed);
    QFETCH(int, range);
    QFETCH(int, position);

    auto form = ShownForm(900, 700, 0xEEFFCC);
    TScrollBox* box = NewWorkRegion(form.get());
    std::vector<TPanel*> cards;
    for (int top : {0, 1000, 6370}) {
        cards.push_back(NewFlatPanel(box, {0, top, 709, 90}, clWhite));
    }
    box->VertScrollBar()->SetPosition(5985);
    // The box is told nothing beyond the deletion itself; range and position must follow from the
    // child leaving its parent.
    delete cards[static_cast<std::size_t>(removed)];
    QCOMPARE(box->VertScrollBar()->Range(), range);
    QCOMPARE(box->VertScrollBar()->Position(), position);
    // The remaining cards have to move with the corrected position: at 615 the first card's top is
    // -615.
    QCOMPARE(cards[0]->Top(), -position);

    // All gone: back at the top, and the bar goes.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i != static_cast<std::size_t>(removed)) {
            delete cards[i];
        }
    }
    QCOMPARE(box->VertScrollBar()->Range(), 0);
    QCOMPARE(box->VertScrollBar()->Position(), 0);
    // Qt's bar still exists and is found, but hidden; the box keeps the widget for the next time
    // it is needed.
    QVERIFY(!box->Widget()->findChild<QScrollBar*>()->isVisible());
}

void TestLayerForms::scrollBoxOnScreenMatchesFreshPaint_data() {
    QTest::addColumn<int>("coverHeight");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // negative: in two halves, one right after the other
    QTest::addColumn<bool>("badgeFirst");

    // The cover: a panel over the box's right edge, as the main window's bar lies over its scroll
    // bar, or over part of that edge only. A badge shown just before the scroll is a paint still
    // pending when it blits.
    QTest::newRow("down a card") << 0 << 0 << 130 << false;
    QTest::newRow("down a card, covered") << 476 << 0 << 130 << false;
    QTest::newRow("down a card, covered in part") << 100 << 0 << 130 << false;
    // Card 9 starts at 9 x 130 = 1170, so at position 1040 it shows 130 pixels down and its badge
    // 180 down. After the scroll the badge must be at 50, with no trace left at 180.
    QTest::newRow("down a card after a badge, covered") << 476 << 1040 << 1170 << true;
    QTest::newRow("up a step, covered") << 476 << 1170 << 1150 << false;
    QTest::newRow("up a step, covered in part") << 100 << 1170 << 1150 << false;
    QTest::newRow("up past the view, covered") << 476 << 1900 << 100 << false;
    // The last separator ends at 19 x 130 + 110 + 1 = 2581, so the request is cut to 2581 - 475 =
    // 2106.
    QTest::newRow("to the end, covered") << 476 << 0 << 100000 << true;
    // Two scrolls before the next paint: the second goes without a paint of its own.
    QTest::newRow("down twice, covered") << 476 << 0 << -260 << true;
}

void TestLayerForms::scrollBoxOnScreenMatchesFreshPaint() {
    QFETCH(int, coverHeight);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, badgeFirst);

    // Cards of different colours out to the client's edge, with a text each, dotted separators
    // between them, and a strip that stays while they scroll: what the screen shows after
    // scrolling is what a fresh paint shows.
    auto form = ShownForm(900, 700, 0xEEFFCC);
    TScrollBox* box = NewWorkRegion(form.get());
    auto* strip = new TShape(box);
    strip->SetParent(box);
    // Only the width is given; alLeft supplies the height.
    strip->SetWidth(34);
    strip->SetAlign(alLeft);
    strip->Brush()->SetColor(0xEEFFCC);
    std::vector<TPanel*> cards;
    for (int k = 0; k < 20; ++k) {
        // The colours differ from card to card, so a row of pixels left over from another card
        // shows up as a mismatch. Even at k = 19 no channel overflows into its neighbour: the
        // highest reaches 0x20 + 19 x 0x0B = 241.
        const TColor colour = 0x204060u + 0x0B0705u * static_cast<TColor>(k);
        cards.push_back(NewFlatPanel(box, {0, 130 * k, 729 - TScrollBox::ScrollBarWidth, 90}, colour));
        auto* text = new TLabel(cards.back());
        text->SetParent(cards.back());
        // The empty size is filled in by the label itself when its caption is set, as it sizes
        // itself to its text.
        text->SetBounds(59, 15, 0, 0);
        text->SetCaption(IntToStr(k) + " + x = 7");
        auto* separator = new TShape(box);
        separator->SetParent(box);
        separator->SetBounds(78, 130 * k + 110, 587, 1);
        separator->Pen()->SetStyle(psDot);
    }
    if (coverHeight > 0) {
        // The box ends at x = 72 + 729 = 801 and y = 140 + 475 = 615. The cover starts at 782 and
        // its bottom is held at 615, so a height of 476 hides the whole right edge from 139 down,
        // and 100 hides the part from 515 down. Made after the box, it lies above it.
        NewFlatPanel(form.get(), {782, 139 + 476 - coverHeight, 23, coverHeight}, 0x669944);
    }
    QVERIFY(QTest::qWaitForWindowExposed(form->Widget()));
    box->VertScrollBar()->SetPosition(from);
    // Paints the starting position completely, so that what is pending afterwards comes from the
    // badge and the scroll under test.
    QCoreApplication::processEvents();

    if (badgeFirst) {
        // No events are processed between this and the scroll; doing so would paint the badge and
        // remove the case being tested.
        NewFlatPanel(cards[9], {300, 50, 150, 33}, 0xD03333);
    }
    if (to < 0) {
        // For -260 this goes to 130 and then to 260, with no chance to paint in between.
        box->VertScrollBar()->SetPosition(-to / 2);
        box->VertScrollBar()->SetPosition(-to);
    } else {
        box->VertScrollBar()->SetPosition(to);
    }
    QCoreApplication::processEvents();

    QWidget* window = form->Widget();
    // This reads the window as it now stands on the screen, leftovers included, whereas Grab makes
    // the picture to compare it with.
    const QImage onScreen =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = Grab(form.get());
    QCOMPARE(onScreen.size(), fresh.size());
    QRect wrong;
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            if (onScreen.pixel(x, y) != fresh.pixel(x, y)) {
                // Grows to the rectangle around all differing pixels, so a failure tells where and
                // how large the stale part is instead of stopping at the first pixel.
                wrong |= QRect(x, y, 1, 1);
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("stale pixels in %1 x %2 at %3, %4")
                                             .arg(wrong.width())
                                             .arg(wrong.height())
                                             .arg(wrong.x())
                                             .arg(wrong.y())));
}

void TestLayerForms::alignAndAnchorsHoldOnResize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280 x 1024") << QSize(1280, 1024);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    QTest::newRow("smaller, 1024 x 700") << QSize(1024, 700);
}

// Resizes a form with every kind of alignment and anchoring the main window uses and compares with
// bounds worked out by hand. At 1280 x 1024, for example, the right panel moves to 1280 - 193 =
// 1087 and becomes 1024 - 63 - 73 = 888 high, and the work region grows from 475 to 1024 - 284 =
// 740.
void TestLayerForms::alignAndAnchorsHoldOnResize() {
    QFETCH(QSize, size);
    const int w = size.width();
    const int h = size.height();

    // The main window's frame, designed at 1077 x 759.
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 1077, 759);
    TPanel* header = NewFlatPanel(form.get(), {0, 0, 1077, 73}, 0xEEFFCC);
    header->SetAlign(alTop);
    auto* title = new TLabel(header);
    title->SetParent(header);
    title->SetBounds(214, 8, 668, 55);
    title->Font()->SetName("Times New Roman");
    title->Font()->SetHeight(-48);
    title->Font()->SetStyle(fsBold);
    title->SetCaption("Решение линейных уравнений");
    // Anchored to no side, the title neither sticks to an edge nor stretches: its centre keeps its
    // share of the header's width.
    title->SetAnchors(TAnchors{});
    TPanel* right = NewFlatPanel(form.get(), {884, 73, 193, 623}, 0xEEFFCC);
    right->SetAlign(alRight);
    TPanel* bottom = NewFlatPanel(form.get(), {0, 697, 1077, 62}, 0xDDDD80);
    bottom->SetAlign(alBottom);
    auto* newTask = new TSpeedButton(right);
    newTask->SetParent(right);
    newTask->SetBounds(25, 16, 169, 129);
    newTask->SetAnchors(akTop | akRight);
    auto* clock = new TLabel(bottom);
    clock->SetParent(bottom);
    clock->SetLeft(971);
    clock->SetTop(24);
    clock->SetCaption("00:00");
    clock->SetAnchors(akRight);
    TScrollBox* work = NewWorkRegion(form.get());
    work->SetAnchors(akLeft | akTop | akBottom);
    // Aligned to the bottom after the status panel, the rule stacks on top of it instead of taking
    // the lowest row.
    TPanel* rule = NewFlatPanel(form.get(), {0, 696, 1077, 1}, 0xCCCCA0);
    rule->SetAlign(alBottom);
    auto* band = new TImage(form.get());
    band->SetParent(form.get());
    band->SetBounds(106, 614, 695, 60);
    band->SetAnchors(akLeft | akBottom);
    auto* marker = new TShape(form.get()); // right only: follows the right edge, keeps its height's centre
    marker->SetParent(form.get());
    marker->SetBounds(900, 300, 50, 20);
    marker->SetAnchors(akRight);

    // Taken before the first resize, as the layout to come back to. The order must match the array
    // named back below, and the title must stay at index 9, where its designed centre is read.
    const QRect designed[] = {header->BoundsRect(),  right->BoundsRect(), bottom->BoundsRect(),
                              newTask->BoundsRect(), clock->BoundsRect(), work->BoundsRect(),
                              rule->BoundsRect(),    band->BoundsRect(),  marker->BoundsRect(),
                              title->BoundsRect()};
    QCOMPARE(right->BoundsRect(), QRect(884, 73, 193, 623));
    QCOMPARE(rule->BoundsRect(), QRect(0, 696, 1077, 1));

    form->SetBounds(0, 0, w, h);
    QCOMPARE(header->BoundsRect(), QRect(0, 0, w, 73));
    QCOMPARE(bottom->BoundsRect(), QRect(0, h - 62, w, 62));
    QCOMPARE(rule->BoundsRect(), QRect(0, h - 63, w, 1));
    QCOMPARE(right->BoundsRect(), QRect(w - 193, 73, 193, h - 63 - 73));
    QCOMPARE(right->Widget()->geometry(), right->BoundsRect());
    // The button's parent keeps its width of 193, so an anchor at the right leaves the button
    // where it was; only the panel's height changes.
    QCOMPARE(newTask->BoundsRect(), QRect(25, 16, 169, 129));
    QCOMPARE(work->BoundsRect(), QRect(72, 140, 729, h - 144 - 140));
    QCOMPARE(work->Widget()->geometry(), work->BoundsRect());
    QCOMPARE(band->BoundsRect(), QRect(106, 614 + h - 759, 695, 60));
    QCOMPARE(clock->Left(), 971 + w - 1077);
    // Nothing holds the clock vertically, but its parent stays 62 high, so a centre kept in
    // proportion does not move.
    QCOMPARE(clock->Top(), 24);
    QCOMPARE(marker->Left(), 900 + w - 1077);
    // The designed centre is 300 + 10 = 310 of 759. Multiplying out instead of dividing keeps the
    // check in whole numbers, and a tolerance of 759 there means one pixel. At a height of 1024
    // the centre belongs near 418.
    QVERIFY(std::abs((marker->Top() + 10) * 759 - 310 * h) <= 759);
    // The title keeps its centre at the same fraction of the header's width.
    const int centre = designed[9].left() + designed[9].width() / 2;
    // The same cross-multiplied comparison for the width: 1077 stands for one pixel.
    QVERIFY2(std::abs((title->Left() + title->Width() / 2) * 1077 - centre * w) <= 1077,
             qPrintable(QStringLiteral("title at %1").arg(title->Left())));
    QCOMPARE(title->Top(), 8);

    // And back: the designed layout again, nothing drifted.
    form->SetBounds(0, 0, 1077, 759);
    const QRect back[] = {header->BoundsRect(),  right->BoundsRect(), bottom->BoundsRect(),
                          newTask->BoundsRect(), clock->BoundsRect(), work->BoundsRect(),
                          rule->BoundsRect(),    band->BoundsRect(),  marker->BoundsRect(),
                          title->BoundsRect()};
    for (std::size_t i = 0; i < std::size(back); ++i) {
        QCOMPARE(back[i], designed[i]);
    }
}

// The status bar's counts are anchored at both sides. A count written on a wide screen must still
// show after the screen has shrunk by more than its width, and a fixed-size label still stretches.
void TestLayerForms::autoSizedLabelKeepsItsTextWidth() {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 1077, 759);
    TPanel* bottom = NewFlatPanel(form.get(), {0, 697, 1077, 62}, 0xDDDD80);
    bottom->SetAlign(alBottom);
    auto* count = new TLabel(bottom);
    count->SetParent(bottom);
    count->SetLeft(328);
    count->SetTop(24);
    count->SetCaption("Ошибок: 20");
    count->SetAnchors(akLeft | akRight);
    auto* fixed = new TLabel(bottom);
    fixed->SetParent(bottom);
    // Switched off before the bounds are set, so that the label keeps its 110 pixels and does not
    // shrink to its missing caption.
    fixed->SetAutoSize(false);
    fixed->SetBounds(592, 24, 110, 19);
    fixed->SetAnchors(akLeft | akRight);

    form->SetBounds(0, 0, 1920, 1080);
    // Written at the wide size on purpose: going from 1920 to 1024 takes away 896 pixels, more
    // than such a short text is wide, so a label that stretched with its anchors would have no
    // width left.
    count->SetCaption("Ошибок: 1");
    const QRect written = count->BoundsRect();
    QVERIFY(written.width() > 0);
    QCOMPARE(fixed->Width(), 110 + 1920 - 1077);

    for (const QSize size : {QSize(1280, 1024), QSize(1024, 768), QSize(1920, 1080)}) {
        form->SetBounds(0, 0, size.width(), size.height());
        QCOMPARE(count->BoundsRect(), written);
        // The fixed label takes up the whole change: 110 + 1280 - 1077 = 313 pixels, and 57 at a
        // width of 1024.
        QCOMPARE(fixed->Width(), 110 + size.width() - 1077);
    }
}

// Anchors, font styles and shift states are sets of their own kind of flag: a bare number or a flag
// of another kind is no set, and the empty set is spelt out.
static_assert(!std::is_convertible_v<unsigned, TAnchors> && !std::is_constructible_v<TAnchors, unsigned>);
// is_convertible covers the implicit conversion and is_constructible the explicit one, so neither
// a quiet mix-up nor a deliberate cast gets through. These are checked at compile time: a set that
// becomes too permissive stops the build.
static_assert(!std::is_convertible_v<TFontStyle, TAnchors> && !std::is_constructible_v<TAnchors, TFontStyle>);
static_assert(!std::is_convertible_v<TShiftState, TFontStyles>);
// Joining two flags gives the set type itself and not an integer, so the result can go straight to
// SetAnchors.
static_assert(std::is_same_v<decltype(akLeft | akBottom), TAnchors>);

void TestLayerForms::flagSetsHoldOneKindOfFlag() {
    const TAnchors none{};
    QVERIFY(none.IsEmpty());
    QVERIFY(!none.Contains(akLeft));

    const TAnchors leftBottom = akLeft | akBottom;
    QVERIFY(!leftBottom.IsEmpty());
    QVERIFY(leftBottom.Contains(akLeft) && leftBottom.Contains(akBottom));
    QVERIFY(!leftBottom.Contains(akTop) && !leftBottom.Contains(akRight));
    QVERIFY(leftBottom == (akBottom | akLeft));
    QVERIFY(leftBottom != TAnchors(akLeft));

    TShiftState shift;
    shift |= ssCtrl;
    // Added twice on purpose: a set holds a flag once, and adding must not work like arithmetic.
    shift |= ssCtrl;
    QVERIFY(shift == TShiftState(ssCtrl));
    shift |= ssDouble; // the highest flag of the largest set
    QVERIFY(shift.Contains(ssDouble) && shift.Contains(ssCtrl) && !shift.Contains(ssShift));

    // A control starts anchored at its left and top, and keeps the empty set it is given.
    TPanel panel(nullptr);
    QVERIFY(panel.Anchors() == (akLeft | akTop));
    panel.SetAnchors(none);
    QVERIFY(panel.Anchors().IsEmpty());
}

void TestLayerForms::maximisedFormTakesTheScreen() {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 1077, 759);
    TPanel* header = NewFlatPanel(form.get(), {0, 0, 1077, 73}, 0xEEFFCC);
    header->SetAlign(alTop);
    // Requested before the first show. The aligned header must end up at the screen's width too,
    // so the layout has to run for the new size.
    form->SetWindowState(wsMaximized);
    form->Show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(form->BoundsRect(), screen);
    QCOMPARE(form->Widget()->geometry(), screen);
    QCOMPARE(header->Width(), screen.width());
    // Asked of the window system too, so that panels and docks stay below it.
    QVERIFY(form->Widget()->windowState() & Qt::WindowFullScreen);
}

void TestLayerForms::onShowRunsBeforeTheWindowIsVisible() {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    int shows = 0;
    // Starts as true so that a handler that never ran cannot pass for one that saw a hidden
    // window.
    bool visibleInOnShow = true;
    form->OnShow = [&](TObject*) {
        ++shows;
        visibleInOnShow = form->Widget()->isVisible();
    };
    form->Show();
    QCOMPARE(shows, 1);
    QVERIFY(!visibleInOnShow);
    QVERIFY(form->Widget()->isVisible());
}

// The expected corner is 20 + 381 / 2 = 210 (whole-number division) and 10 + 244 / 2 = 132. With
// the main form back at 0, 0, centring again would give 190, 122, which is how the second show
// tells a kept place from a new one.
void TestLayerForms::mainFormCentredDialogKeepsItsPlace() {
    mainForm->SetBounds(20, 10, 640, 480);
    auto dialog = std::make_unique<TForm>(nullptr);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(0, 0, 259, 236);
    dialog->SetPosition(poMainFormCenter);
    dialog->Show();
    const QRect centred(20 + (640 - 259) / 2, 10 + (480 - 236) / 2, 259, 236);
    QCOMPARE(dialog->BoundsRect(), centred);
    dialog->Hide();
    // Also restores the bounds the other tests expect of the shared form.
    mainForm->SetBounds(0, 0, 640, 480);
    dialog->Show(); // the second time it stays where it was first shown
    QCOMPARE(dialog->BoundsRect(), centred);
}

void TestLayerForms::modalFormHasNoDefaultOrCancelKey() {
    auto dialog = std::make_unique<TForm>(nullptr);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(0, 0, 259, 236);
    auto* edit = new TEdit(dialog.get());
    edit->SetParent(dialog.get());
    edit->SetBounds(56, 64, 65, 21);
    auto* save = new TSpeedButton(dialog.get());
    save->SetParent(dialog.get());
    save->SetBounds(72, 200, 121, 22);
    int clicks = 0;
    save->OnClick = [&](TObject*) {
        ++clicks;
    };

    bool openAfterKeys = false;
    // Queued before ShowModal, which blocks: the keys are sent from inside the modal loop, first
    // to the edit and then to the form itself.
    QTimer::singleShot(0, [&] {
        edit->SetFocus();
        for (QWidget* target : {edit->Widget(), dialog->Widget()}) {
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(target, key);
            }
        }
        QApplication::processEvents();
        // Recorded before the test closes the dialog itself; afterwards, a dialog closed by a key
        // and one closed here could not be told apart.
        openAfterKeys = dialog->Modal() && dialog->Widget()->isVisible();
        dialog->Close();
    });
    QTimer guard; // a failure must not leave the test waiting
    guard.callOnTimeout([&] { dialog->Close(); });
    guard.start(5000);

    QCOMPARE(dialog->ShowModal(), mrCancel);
    QVERIFY(openAfterKeys);
    QCOMPARE(clicks, 0);
    QVERIFY(!dialog->Modal());
    QVERIFY(!dialog->Widget()->isVisible());
}

void TestLayerForms::modalLoopKeepsOtherTimersRunning() {
    auto dialog = std::make_unique<TForm>(nullptr);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(0, 0, 259, 236);
    // Owned by the main form and not by the dialog, as the timer to be kept running belongs to the
    // window below.
    auto* clock = new TTimer(mainForm);
    clock->SetInterval(20);
    int ticks = 0;
    clock->SetOnTimer([&](TObject*) {
        // The dialog is closed from the timer's own handler, so ShowModal can return before the
        // guard fires only if the ticks arrive during its loop.
        if (++ticks == 3) {
            dialog->Close();
        }
    });
    QTimer guard;
    guard.callOnTimeout([&] { dialog->Close(); });
    guard.start(5000);

    QCOMPARE(dialog->ShowModal(), mrCancel);
    QCOMPARE(ticks, 3);
    // The handler refers to local variables of this test while the timer's owner lives on, so the
    // timer must go before they do.
    delete clock;
}

void TestLayerForms::focusReturnsBelowAfterModal_data() {
    QTest::addColumn<bool>("focusedWhileModal"); // the program focused another box below meanwhile

    QTest::newRow("the box focused before") << false;
    QTest::newRow("the box focused while modal") << true;
}

// Focuses the second box, opens a dialog that takes the focus, and checks where the focus goes
// when it closes. In one row nothing below changes and the second box gets it back; in the other
// the program focuses the first box meanwhile, and that later wish wins.
void TestLayerForms::focusReturnsBelowAfterModal() {
    QFETCH(bool, focusedWhileModal);

    auto* first = new TEdit(mainForm);
    first->SetParent(mainForm);
    first->SetBounds(10, 10, 100, 21);
    auto* second = new TEdit(mainForm);
    second->SetParent(mainForm);
    second->SetBounds(10, 40, 100, 21);
    QTRY_VERIFY(mainForm->Widget()->isActiveWindow());
    second->SetFocus();
    QTRY_VERIFY(second->Focused());

    auto dialog = std::make_unique<TForm>(nullptr);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(100, 100, 259, 236);
    auto* box = new TEdit(dialog.get());
    box->SetParent(dialog.get());
    box->SetBounds(56, 64, 65, 21);
    bool boxFocused = false;
    QTimer::singleShot(0, [&] {
        box->SetFocus();
        // If the dialog's box never had the focus, its return would prove nothing, so this is
        // waited for, noted and checked after the dialog closes.
        boxFocused = QTest::qWaitFor([&] { return box->Focused(); }, 2000);
        if (focusedWhileModal) {
            first->SetFocus(); // as Save does: the new test focuses its first card below the dialog
        }
        dialog->Close();
    });
    dialog->ShowModal();
    QVERIFY(boxFocused);

    TEdit* expected = focusedWhileModal ? first : second;
    QTRY_VERIFY(expected->Focused());
    QVERIFY(mainForm->Widget()->isActiveWindow());
    // Both boxes are owned by the shared main form and would otherwise stay on it for the tests
    // that follow.
    delete first;
    delete second;
}

void TestLayerForms::handCursorOnlyOverHandButtons() {
    // As in the main window: a button with a bar below it, a side panel whose button opens a dialog
    // that a button of its own closes.
    NewHandButton(mainForm, {10, 10, 23, 59});
    NewFlatPanel(mainForm, {10, 69, 23, 150}, workGreen);
    TPanel* side = NewFlatPanel(mainForm, {440, 0, 200, 480}, clWhite);
    // In the main form's coordinates the button begins at 440 + 25 = 465 and 16, so its centre is
    // 540, 76, the point onCommand below.
    TSpeedButton* command = NewHandButton(side, {25, 16, 150, 120});
    auto dialog = std::make_unique<TForm>(nullptr);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(200, 150, 240, 160);
    TSpeedButton* save = NewHandButton(dialog.get(), {60, 120, 120, 22});
    save->OnClick = [&](TObject*) {
        dialog->Close();
    };
    // Holds what to do inside the dialog. The click handler reads it when clicked, so assigning a
    // new body changes what the next opening does without touching the handler.
    std::function<void()> inDialog;
    command->OnClick = [&](TObject*) {
        // Must come before ShowModal, which does not return until the dialog closes.
        QTimer::singleShot(0, inDialog);
        dialog->ShowModal();
    };
    QTimer guard; // a failure must not leave the test waiting
    guard.callOnTimeout([&] { dialog->Close(); });
    guard.start(10000);

    const QPoint up(21, 40);
    const QPoint onBar(21, 100);
    const QPoint ground(200, 300);
    const QPoint onCommand(540, 76);
    const QPoint margin(540, 300);
    const QPoint onSave(120, 131);
    const QPoint dialogGround(120, 40);
    auto shapeAfterPointing = [](const TForm* form, QPoint point) {
        PointAt(form, point);
        return CursorAt(form, point);
    };

    QCOMPARE(shapeAfterPointing(mainForm, up), Qt::PointingHandCursor);
    QCOMPARE(shapeAfterPointing(mainForm, onBar), Qt::ArrowCursor); // straight down from the button
    QCOMPARE(shapeAfterPointing(mainForm, ground), Qt::ArrowCursor);
    QCOMPARE(shapeAfterPointing(mainForm, onCommand), Qt::PointingHandCursor);
    QCOMPARE(shapeAfterPointing(mainForm, margin), Qt::ArrowCursor);

    QList<Qt::CursorShape> inside;
    inDialog = [&] {
        inside << shapeAfterPointing(dialog.get(), onSave) << shapeAfterPointing(dialog.get(), dialogGround);
        ClickAt(dialog.get(), onSave);
    };
    // One click runs the whole round: the command opens the dialog, inDialog notes two shapes
    // there and clicks the save button, and that button's handler closes the dialog. What follows
    // checks that the form below shows its own cursors again.
    ClickAt(mainForm, onCommand);
    QCOMPARE(inside, (QList<Qt::CursorShape>{Qt::PointingHandCursor, Qt::ArrowCursor}));
    QVERIFY(!dialog->Widget()->isVisible());
    QCOMPARE(shapeAfterPointing(mainForm, margin), Qt::ArrowCursor);
    QCOMPARE(shapeAfterPointing(mainForm, onCommand), Qt::PointingHandCursor);

    // Opened again after its button closed it, the dialog shows the arrow on its ground.
    inside.clear();
    inDialog = [&] {
        inside << shapeAfterPointing(dialog.get(), dialogGround);
        dialog->Close();
    };
    ClickAt(mainForm, onCommand);
    QCOMPARE(inside, QList<Qt::CursorShape>{Qt::ArrowCursor});
    QCOMPARE(shapeAfterPointing(mainForm, ground), Qt::ArrowCursor);
    QCOMPARE(shapeAfterPointing(mainForm, up), Qt::PointingHandCursor);
    QVERIFY(guard.isActive());

    // Each deletion takes the control out of the form, so the count falls until the loop ends. The
    // buttons' handlers refer to locals of this test and must not outlive it.
    while (mainForm->ControlCount() > 0) {
        delete mainForm->Controls(mainForm->ControlCount() - 1);
    }
}

void TestLayerForms::qtOwnTextsAreRussian() {
    // From the system's Qt translations, as the trainer reads them.
    QVERIFY2(QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"),
             "Qt's Russian translation is not installed: install the package qt6-translations-l10n");
    // The edit's context menu, as a right click brings it up.
    auto* edit = new TEdit(mainForm);
    edit->SetParent(mainForm);
    QMenu* menu = static_cast<QLineEdit*>(edit->Widget())->createStandardContextMenu(); // the edit's child
    QStringList actions;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            actions << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
    }
    delete edit;
    QCOMPARE(actions, (QStringList{"Отменить действие", "Повторить действие", "Вырезать", "Копировать",
                                   "Вставить", "Удалить", "Выделить всё"}));

    // The buttons of the help box and of the error box, read while each is up: the layer's own word.
    QStringList buttons;
    QTimer poll;
    poll.callOnTimeout([&] {
        if (TMessageForm* box = ShownMessageBox()) {
            buttons << box->OkButton()->Caption().ToQString();
            box->Close();
        }
    });
    poll.start(10);
    QCOMPARE(Application->MessageBox("Количество_зачад Количество_слагаемых Диапазон",
                                     "Параметры командной строки", 0),
             IDOK);
    Application->ShowException(Exception("'x' is not a valid integer value"));
    QCOMPARE(buttons, (QStringList{"ОК", "ОК"})); // Cyrillic letters
}

// The region is 259 x 236 with corner ellipses 64 across, that is, a radius of 32. Point 6, 6 lies
// about 36.8 from the curve's centre at 32, 32, so it is cut off. The last column is 258 and the
// last row 235, and both belong to the shape at the middle of an edge.
void TestLayerForms::roundRegionShapesFramelessForm_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");

    QTest::newRow("top-left corner") << QPoint(0, 0) << false;
    QTest::newRow("top-right corner") << QPoint(258, 0) << false;
    QTest::newRow("bottom-left corner") << QPoint(0, 235) << false;
    QTest::newRow("bottom-right corner") << QPoint(258, 235) << false;
    QTest::newRow("off the corner curve") << QPoint(6, 6) << false;
    QTest::newRow("inside the corner curve") << QPoint(32, 32) << true;
    QTest::newRow("centre") << QPoint(129, 118) << true;
    QTest::newRow("middle of the top edge") << QPoint(129, 0) << true;
    QTest::newRow("middle of the bottom edge") << QPoint(129, 235) << true;
    QTest::newRow("middle of the left edge") << QPoint(0, 118) << true;
    QTest::newRow("middle of the right edge") << QPoint(258, 118) << true;
    QTest::newRow("past the right edge") << QPoint(259, 118) << false;
    QTest::newRow("past the bottom edge") << QPoint(129, 236) << false;
}

void TestLayerForms::roundRegionShapesFramelessForm() {
    QFETCH(QPoint, point);
    QFETCH(bool, inside);

    // As the settings dialog is made: shaped while hidden, then shown.
    auto dialog = std::make_unique<TForm>(nullptr);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(0, 0, 259, 236);
    // The result 1 means the region was accepted; the mask is read after Show, so it has to
    // survive the window being shown.
    QCOMPARE(SetWindowRgn(dialog->Widget(), CreateRoundRectRgn(0, 0, 259, 236, 64, 64), false), 1);
    dialog->Show();
    QVERIFY(dialog->Widget()->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog->Widget()->mask().contains(point), inside);
}

// Parent and owner are different objects here, so deleting a control must take it off two lists.
// The counts are read after each deletion, once for a label and once for an edit, and the Qt child
// widget has to go as well.
void TestLayerForms::destroyingControlLeavesParentAndOwner() {
    auto form = ShownForm(300, 200, clWhite);
    TPanel* parent = NewFlatPanel(form.get(), {0, 0, 300, 200}, clWhite);
    TComponent owner(nullptr);
    auto* label = new TLabel(&owner);
    label->SetParent(parent);
    auto* edit = new TEdit(&owner);
    edit->SetParent(parent);
    QCOMPARE(parent->ControlCount(), 2);
    QCOMPARE(owner.ComponentCount(), 2);
    QCOMPARE(parent->Widget()->findChildren<QLineEdit*>().size(), 1);

    delete label;
    QCOMPARE(parent->ControlCount(), 1);
    QCOMPARE(parent->Controls(0), static_cast<TControl*>(edit));
    QCOMPARE(owner.ComponentCount(), 1);
    delete edit;
    QCOMPARE(parent->ControlCount(), 0);
    QCOMPARE(owner.ComponentCount(), 0);
    QCOMPARE(parent->Widget()->findChildren<QLineEdit*>().size(), 0);
    // A pointer to a destroyed child left in the parent would be used by this paint.
    Grab(form.get()); // paints without them
}

// Deletes one card and expects everything on it to go, whoever owns it: the caption and the answer
// belong to a separate owner, the last label to the badge. That makes two labels and one edit, and
// the separate owner must end up with an empty list, so that it does not delete them again.
void TestLayerForms::destroyingParentDestroysChildrenOwnedElsewhere() {
    // A card: its panel lies on the work region and holds controls that a badge owns.
    destroyedLabels = 0;
    destroyedEdits = 0;
    auto form = ShownForm(300, 200, clWhite);
    TComponent owner(nullptr);
    TPanel* card = NewFlatPanel(form.get(), {0, 0, 300, 200}, workGreen);
    TPanel* badge = NewFlatPanel(card, {100, 50, 150, 33}, workGreen);
    auto* caption = new CountedLabel(&owner);
    caption->SetParent(badge);
    caption->SetCaption("Верно");
    auto* answer = new CountedEdit(&owner);
    answer->SetParent(card);
    auto* ownLabel = new CountedLabel(badge);
    ownLabel->SetParent(badge);
    QCOMPARE(owner.ComponentCount(), 2);
    // Just the card: the badge belongs to the card, as NewFlatPanel makes the parent the owner by
    // default.
    QCOMPARE(form->ComponentCount(), 1);

    delete card;
    QCOMPARE(destroyedLabels, 2);
    QCOMPARE(destroyedEdits, 1);
    QCOMPARE(owner.ComponentCount(), 0);
    QCOMPARE(form->ControlCount(), 0);
    QCOMPARE(form->ComponentCount(), 0);
    Grab(form.get());
}

// The reverse case: the owner goes first, at the end of the inner block, while the parent lives on
// and must lose both children. The second half then destroys a form in which owners and parents
// cross.
void TestLayerForms::destroyingOwnerTakesChildFromParent() {
    destroyedLabels = 0;
    destroyedEdits = 0;
    auto form = ShownForm(300, 200, clWhite);
    TPanel* parent = NewFlatPanel(form.get(), {0, 0, 300, 200}, clWhite);
    {
        TComponent owner(nullptr);
        auto* label = new CountedLabel(&owner);
        label->SetParent(parent);
        label->SetCaption("x = ");
        auto* edit = new CountedEdit(&owner);
        edit->SetParent(parent);
        QCOMPARE(parent->ControlCount(), 2);
    }
    QCOMPARE(destroyedLabels, 1);
    QCOMPARE(destroyedEdits, 1);
    QCOMPARE(parent->ControlCount(), 0);
    Grab(form.get()); // the parent paints and routes the mouse without them
    QTest::mouseClick(parent->Widget(), Qt::LeftButton, {}, QPoint(5, 5));

    // The form goes with everything on it, each control once.
    auto* label = new CountedLabel(parent);
    label->SetParent(parent);
    // The form reaches this edit in two ways, as its owner and through the panels it lies on, and
    // must still destroy it once.
    auto* nested = new CountedEdit(form.get());
    nested->SetParent(NewFlatPanel(parent, {10, 10, 100, 40}, clWhite, form.get()));
    form.reset();
    // The counters were not reset after the first half, so 2 means one from there and one from the
    // form.
    QCOMPARE(destroyedLabels, 2);
    QCOMPARE(destroyedEdits, 2);
}

void TestLayerForms::formsInsideGoInEitherOrder_data() {
    QTest::addColumn<bool>("mainFirst");
    QTest::addColumn<bool>("stillShown");

    QTest::newRow("main form first, dialog hidden again") << true << false;
    QTest::newRow("main form first, dialog still shown") << true << true;
    QTest::newRow("dialog first, hidden again") << false << false;
    QTest::newRow("dialog first, still shown") << false << true;
}

void TestLayerForms::formsInsideGoInEitherOrder() {
    QFETCH(bool, mainFirst);
    QFETCH(bool, stillShown);
    // A dialog drawn inside the main form, with a windowed control whose widget lies in the dialog's.
    destroyedEdits = 0;
    delete mainForm;
    mainForm = nullptr;
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->SetBorderStyle(bsNone);
    main->SetBounds(0, 0, 640, 480);
    main->Show();
    auto* dialog = new TForm(nullptr);
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(0, 0, 259, 236);
    dialog->SetPosition(poMainFormCenter);
    auto* edit = new CountedEdit(dialog);
    edit->SetParent(dialog);
    edit->SetBounds(56, 64, 65, 21);
    dialog->Show();
    QCOMPARE(dialog->Widget()->parentWidget(), main->Widget());
    if (!stillShown) {
        dialog->Hide();
    }

    if (mainFirst) {
        delete main;
        // The dialog is the one to destroy its widget: it lives on, a hidden window of its own.
        QVERIFY(dialog->Widget()->isWindow());
        QVERIFY(!dialog->Widget()->isVisible());
        QVERIFY(!dialog->Visible());
        QCOMPARE(destroyedEdits, 0);
        QCOMPARE(dialog->Widget()->findChildren<QLineEdit*>().size(), 1);
        dialog->Show(); // alone now, as a window
        QVERIFY(dialog->Widget()->isWindow());
        QVERIFY(dialog->Widget()->isVisible());
        Grab(dialog);
        delete dialog;
    } else {
        delete dialog;
        QCOMPARE(main->Widget()->findChildren<QLineEdit*>().size(), 0);
        Grab(main);
        main->SetBounds(0, 0, 600, 400); // no surface left to move along
        delete main;
    }
    QCOMPARE(destroyedEdits, 1);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(nullptr));
    ShowNewMainForm(); // for the tests after this one
}

void TestLayerForms::mainFormGoingTakesItsMessageBoxAlong() {
    // The box is drawn inside the main form, over its shield; the box ends as the main form goes.
    QTimer::singleShot(0, [this] {
        TMessageForm* box = ShownMessageBox();
        QVERIFY(box && box->Widget()->parentWidget() == mainForm->Widget());
        delete mainForm;
        mainForm = nullptr;
    });
    QTimer guard; // a failure must not leave the test waiting
    guard.callOnTimeout([] {
        if (TMessageForm* box = ShownMessageBox()) {
            box->Close();
        }
    });
    guard.start(5000);
    QCOMPARE(Application->MessageBox("Текст", "Заголовок", 0), IDOK);
    QVERIFY(!mainForm);
    QVERIFY(!ShownMessageBox());
    ShowNewMainForm();
}

TRAINER_TEST_MAIN(TestLayerForms, testmain::Layer)
#include "tst_layer_forms.moc"
