/*
 * Builds the scroll box, the forms and the application object on Qt widgets. In the scroll box,
 * UpdateRanges measures the children, ScrollTo shifts them and PlaceScrollBar copies the outcome
 * to the QScrollBar; the updating flag stops these steps from setting each other off. A form is
 * hidden by Close, which also ends its modal loop or, for the main form, the application.
 * TApplication must exist before widgets are made, takes the first form reported to FormCreated as
 * the main one, and runs Qt's event loop in Run until Terminate.
 */
#include "Forms.h"

#include "Accessibility.h"
#include "Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTranslator>
#include <QWheelEvent>

// Set by the TApplication constructor and cleared by its destructor; users outside that span have
// to test it for null.
TApplication* Application = nullptr;

// ---- scroll box ----

namespace {

class ScrollBoxWidget : public ControlWidget {
public:
    QScrollBar* bar = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (bar && bar->isVisible()) {
            // The bar turns the wheel into a new value, and its valueChanged signal leads to
            // ScrollTo.
            QApplication::sendEvent(bar, event);
        }
    }
};

} // namespace

void TControlScrollBar::SetPosition(int value) {
    box.ScrollTo(*this, value);
}

void TControlScrollBar::SetVisible(bool value) {
    visible = value;
    if (!visible) {
        box.ScrollTo(*this, 0);
    }
    box.UpdateRanges();
}

bool TControlScrollBar::IsScrollBarVisible() const {
    // Measured inside the border without asking ClientHeight or ClientWidth: each of those asks
    // whether the other bar shows, so the calls would never end. With a height of 41 and a border
    // of 2 the extent is 37; a range of 37 shows no bar, 38 does.
    const int extent =
        kind == sbVertical ? box.Height() - 2 * box.BorderWidth() : box.Width() - 2 * box.BorderWidth();
    return visible && range > extent;
}

TScrollBox::TScrollBox(TComponent* owner)
    : TWinControl(owner, new ScrollBoxWidget) {
    auto* widget = static_cast<ScrollBoxWidget*>(Widget());
    bar = new QScrollBar(Qt::Vertical, widget);
    bar->hide();
    bar->setSingleStep(20);
    widget->bar = bar;
    QObject::connect(bar, &QScrollBar::valueChanged, [this](int value) {
        // PlaceScrollBar sets the bar's value with updating on, so that change does not come back
        // as a scroll.
        if (!updating) {
            ScrollTo(vertical, value);
        }
    });
    SetBounds(0, 0, 185, 41);
}

TScrollBox::~TScrollBox() {
    // The bar is a child of the widget and is not deleted here. Both ways to it are cut, so that
    // neither a wheel event nor valueChanged reaches a box that is being destroyed.
    static_cast<ScrollBoxWidget*>(Widget())->bar = nullptr;
    QObject::disconnect(bar, nullptr, nullptr, nullptr);
    updating = true; // the children that go now need no more scrolling
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
    borderStyle = value;
    ClientSizeChanged();
    Invalidate();
}

int TScrollBox::ClientWidth() const {
    // The vertical bar takes its room from the width, as the horizontal one does from the height
    // in ClientHeight.
    return Width() - 2 * BorderWidth() - (vertical.IsScrollBarVisible() ? ScrollBarWidth : 0);
}

int TScrollBox::ClientHeight() const {
    return Height() - 2 * BorderWidth() - (horizontal.IsScrollBarVisible() ? ScrollBarWidth : 0);
}

QPoint TScrollBox::ClientOrigin() const {
    // Scrolling plays no part here: ScrollTo changes the Left or Top of the children instead.
    return {BorderWidth(), BorderWidth()};
}

void TScrollBox::ChildrenChanged() {
    UpdateRanges();
}

void TScrollBox::ClientSizeChanged() {
    // Ranges come first, as they decide whether a bar shows and thus how much client area the
    // alignment has.
    UpdateRanges();
    AlignControls();
}

void TScrollBox::UpdateRanges() {
    if (updating) {
        return;
    }
    updating = true;
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        // Aligned children stay put when the box scrolls, so they do not count as content.
        if (control->Align() != alNone || !control->Visible()) {
            continue;
        }
        // Adding the position undoes the shift of earlier scrolling. A child 30 high whose Top is
        // 50 at position 100 ends at 50 + 30 + 100 = 180 in the unscrolled content.
        right = std::max(right, control->Left() + control->Width() + horizontal.position);
        bottom = std::max(bottom, control->Top() + control->Height() + vertical.position);
    }
    const bool barWasVisible = vertical.IsScrollBarVisible();
    horizontal.range = horizontal.visible ? right : 0;
    vertical.range = vertical.visible ? bottom : 0;
    // Must be cleared before the calls below, because ScrollTo returns at once while it is set.
    updating = false;
    // A shorter content pulls the position back within the range.
    ScrollTo(vertical, vertical.position);
    ScrollTo(horizontal, horizontal.position);
    PlaceScrollBar();
    // A bar that came or went changes ClientWidth, so the aligned children need a new layout.
    if (barWasVisible != vertical.IsScrollBarVisible()) {
        AlignControls();
    }
}

void TScrollBox::ScrollTo(TControlScrollBar& which, int value) {
    if (updating) {
        return;
    }
    const int extent = &which == &vertical ? ClientHeight() : ClientWidth();
    // With a range of 180 and a client height of 80 the limit is 100. A value of 130 is clamped to
    // 100; coming from position 40, delta is -60 and the children move up by 60.
    const int limit = std::max(0, which.range - extent);
    const int target = which.visible ? std::clamp(value, 0, limit) : 0;
    const int delta = which.position - target;
    if (delta == 0) {
        return;
    }
    // Keeps UpdateRanges out while the children move: halfway through, some would already match
    // the new position and others not, and the measured range would be wrong.
    updating = true;
    which.position = target;
    const bool vertically = &which == &vertical;
    // Move the child widgets in one go, and let Qt blit what stays in view where no sibling overlaps
    // the box; the bounds below then agree with where the widgets already are.
    Widget()->scroll(vertically ? 0 : delta, vertically ? delta : 0);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Align() != alNone) {
            control->Invalidate(); // stays in place, so what the blit moved over it is repainted
        } else if (vertically) {
            // Hidden children move too, so that they are in the right place when shown again.
            control->SetTop(control->Top() + delta);
        } else {
            control->SetLeft(control->Left() + delta);
        }
    }
    if (BorderWidth() > 0) {
        // The blit shifted the border's pixels along with the content, so the box is painted anew.
        Widget()->update();
    }
    updating = false;
    PlaceScrollBar();
}

void TScrollBox::PlaceScrollBar() {
    if (!bar) {
        return;
    }
    const bool show = vertical.IsScrollBarVisible();
    // Setting the range or value can emit valueChanged, which must not scroll. The flag is put
    // back as it was found, not simply cleared.
    const bool wasUpdating = updating;
    updating = true;
    // The range goes before the value, since QScrollBar clamps a value to the range it has at that
    // moment.
    bar->setRange(0, std::max(0, vertical.range - ClientHeight()));
    bar->setPageStep(std::max(1, ClientHeight()));
    bar->setValue(vertical.position);
    updating = wasUpdating;
    bar->setGeometry(Width() - BorderWidth() - ScrollBarWidth, BorderWidth(), ScrollBarWidth, ClientHeight());
    bar->setVisible(show);
    // Child widgets added after the bar would otherwise lie above it.
    bar->raise();
}

// ---- forms ----

class FormWidget : public ControlWidget {
public:
    TForm* Form() const { return static_cast<TForm*>(Control()); }

protected:
    // Ignoring the event keeps Qt from hiding the window by itself, which would bypass the modal
    // loop and the end of the application that Close takes care of.
    void closeEvent(QCloseEvent* event) override {
        // A window manager's close request closes the form as Close does.
        event->ignore();
        if (TForm* form = Form()) {
            Dispatch([form] { form->Close(); });
        }
    }
};

TForm::TForm(TComponent* owner)
    : TWinControl(owner, new FormWidget) {
    SetTabStop(false);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    ApplyWindowFlags();
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
    if (modalLoop) {
        modalLoop->exit(mrCancel);
        modalLoop = nullptr;
        NotifyModalChanged(this);
    }
    if (Application && Application->mainForm == this) {
        Application->mainForm = nullptr; // no dangling main form for placement and focus
    }
}

void TForm::ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Window;
    if (borderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    }
    // setWindowFlags hides a visible widget, so the form has to be shown again afterwards.
    const bool wasVisible = Widget()->isVisible();
    Widget()->setWindowFlags(flags);
    if (wasVisible) {
        Widget()->show();
    }
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    borderStyle = value;
    ApplyWindowFlags();
}

void TForm::SetWindowState(TWindowState value) {
    windowState = value;
    // A hidden form just keeps the value; PlaceBeforeShow reads it when the form is shown.
    if (Widget()->isVisible()) {
        PlaceBeforeShow();
    }
}

void TForm::SetPosition(TPosition value) {
    // Has an effect until the first placement; once placed is set, PlaceBeforeShow no longer looks
    // at it.
    position = value;
}

void TForm::CaptionChanged() {
    Widget()->setWindowTitle(Caption().ToQString());
}

void TForm::PlaceBeforeShow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (windowState == wsMaximized && screen) {
        // Set explicitly, so that it holds with or without a window manager.
        SetBounds(screen->geometry().x(), screen->geometry().y(), screen->geometry().width(),
                  screen->geometry().height());
        return;
    }
    if (placed) {
        return; // a centred form stays where it was first shown
    }
    placed = true;
    // Stays invalid for the positions not handled below, and the form then keeps its bounds. The
    // main form itself, or a form without one to refer to, is centred on the screen under
    // poMainFormCenter.
    QRect around;
    if (position == poMainFormCenter && Application && Application->MainForm() &&
        Application->MainForm() != this) {
        around = Application->MainForm()->BoundsRect();
    } else if ((position == poScreenCenter || position == poDesktopCenter || position == poMainFormCenter) &&
               screen) {
        around = screen->geometry();
    }
    if (around.isValid()) {
        // A form of 320 by 240 on a screen of 1920 by 1080 at (0, 0) lands at (800, 420).
        SetBounds(around.x() + (around.width() - Width()) / 2, around.y() + (around.height() - Height()) / 2,
                  Width(), Height());
    }
}

void TForm::SetVisible(bool value) {
    // The control's flag and the widget's state are kept apart, so both must match before the call
    // can be skipped.
    if (value == Widget()->isVisible() && value == Visible()) {
        return;
    }
    if (value) {
        PlaceBeforeShow();
        // Runs after the placement and before the widget is shown, so the handler finds the final
        // bounds and what it fills in is there at the first paint.
        if (OnShow) {
            Dispatch([this] { OnShow(this); });
        }
    }
    TControl::SetVisible(value);
    Widget()->setVisible(value);
    if (value) {
        Widget()->activateWindow();
    }
}

void TForm::Close() {
    if (modalLoop) {
        // A result set beforehand, such as mrOk, is kept; closing without one counts as
        // cancelling.
        if (modalResult == mrNone) {
            modalResult = mrCancel;
        }
        SetVisible(false);
        modalLoop->exit(modalResult);
        return;
    }
    SetVisible(false);
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
    }
}

TModalResult TForm::ShowModal() {
    // Qt applies a new window modality only to a hidden window, so the form is hidden first.
    SetVisible(false);
    modalResult = mrNone;
    ControlWidget::ForgetHoverEverywhere();
    Widget()->setWindowModality(Qt::ApplicationModal);
    // Modal from before it shows, so that assistive technology meets it as a modal dialog.
    QEventLoop loop;
    // Also tells Close and the destructor that the form is modal. It points to a local object, so
    // it must be null again before this method returns.
    modalLoop = &loop;
    NotifyModalChanged(this);
    SetVisible(true);
    if (Widget()->isVisible()) { // not closed while it was being shown
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop = nullptr;
    NotifyModalChanged(this);
    Widget()->setWindowModality(Qt::NonModal);
    // Back to the form below, to the control last focused there, with or without a window manager.
    if (Application && Application->MainForm() && Application->MainForm() != this) {
        QWidget* main = Application->MainForm()->Widget();
        if (main->isVisible()) {
            main->activateWindow();
            if (QWidget* focus = main->focusWidget()) {
                focus->setFocus(Qt::ActiveWindowFocusReason);
            }
        }
    }
    // The loop can end by another way than Close, as when the application exits; callers then get
    // mrCancel and not mrNone.
    return modalResult == mrNone ? mrCancel : modalResult;
}

// ---- application ----

namespace {

// Qt's Russian translation, with the one word it leaves in Latin letters: the OK of message boxes.
class QtTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(source, "OK") == 0) {
            return QStringLiteral("ОК");
        }
        return QTranslator::translate(context, source, disambiguation, n);
    }
};

} // namespace

TApplication::TApplication(int argc, char** argv)
    : TComponent(nullptr) {
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(std::string_view(argv[i] ? argv[i] : ""));
    }
    // Qt allows one application object. If there is one already, qtApplication stays empty and the
    // destructor leaves the other alone.
    if (!QApplication::instance()) {
        // QApplication keeps references to both for as long as it lives, hence the statics. It is
        // given the program name alone, so Qt does not interpret the program's own arguments.
        static int qtArgc = 1;
        static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : const_cast<char*>("trainer"), nullptr};
        qtApplication = std::make_unique<QApplication>(qtArgc, qtArgv);
    }
    // Forms are hidden and shown again during a run; Terminate decides when the loop ends.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts (the edit menu, the buttons of message boxes) in Russian like the program's,
    // before any widget takes one.
    qtTexts = std::make_unique<QtTexts>();
    if (qtTexts->load(QStringLiteral(":/translations/qtbase_ru.qm"))) {
        QCoreApplication::installTranslator(qtTexts.get());
    }
    InstallAccessibility();
    // baseName drops the folder and what follows the first dot: "bin/demo.x.run" gives "demo".
    title =
        arguments.empty() ? String("") : String::FromQString(QFileInfo(arguments[0].ToQString()).baseName());
    Application = this;
}

TApplication::~TApplication() {
    DestroyComponents(); // the forms, while Qt still runs
    if (Application == this) {
        Application = nullptr;
    }
    // The translator goes before the application it is installed in, as its destructor takes it
    // out there.
    qtTexts.reset();
    qtApplication.reset();
}

void TApplication::Initialize() {
    terminated = false;
    // Resolve the font names once, at start.
    for (const char* name : {"MS Sans Serif", "Times New Roman", "Lucida Console"}) {
        MapFontFamily(String(name));
    }
}

void TApplication::FormCreated(TForm* form) {
    if (!mainForm) {
        mainForm = form;
    }
    // Not dispatched: a failure while forms are created belongs to the start-up's guard.
    if (form->OnCreate) {
        form->OnCreate(form);
    }
}

void TApplication::Run() {
    if (!mainForm || terminated) {
        return;
    }
    mainForm->Show();
    // Showing the form runs OnShow, which may terminate. An exit called before exec has no effect
    // on the loop, so entering it then would never return; the terminated flag carries the request
    // over.
    if (!terminated && mainForm->Widget()->isVisible()) {
        QApplication::exec();
    }
}

void TApplication::Terminate() {
    terminated = true;
    QCoreApplication::exit(0);
}

void TApplication::ShowException(const std::exception& error) {
    if (OnException) {
        OnException(this, error);
        return;
    }
    auto* own = dynamic_cast<const Exception*>(&error);
    String message = own ? own->Message() : String(error.what());
    // The message reads as a sentence.
    if (!message.IsEmpty() && static_cast<unsigned char>(message[message.Length() - 1]) > '.') {
        message += String(".");
    }
    QMessageBox box(QMessageBox::Critical, title.ToQString(), message.ToQString(), QMessageBox::Ok);
    box.exec();
}

int TApplication::MessageBox(const String& text, const String& caption, int flags) {
    if (OnMessageBox) {
        return OnMessageBox(text, caption, flags);
    }
    QMessageBox box(QMessageBox::NoIcon, caption.ToQString(), text.ToQString(), QMessageBox::Ok);
    box.exec();
    // The box has an OK button alone, so the answer is the same however it is closed.
    return IDOK;
}

String ParamStr(int index) {
    if (!Application || index < 0 || index >= static_cast<int>(Application->Arguments().size())) {
        return String("");
    }
    return Application->Arguments()[static_cast<std::size_t>(index)];
}

int ParamCount() {
    // The program name is not counted: for {"demo", "a", "b"} this gives 2, and ParamStr(2) is
    // "b". The max turns the -1 of an empty list into 0.
    return Application ? std::max(0, static_cast<int>(Application->Arguments().size()) - 1) : 0;
}
