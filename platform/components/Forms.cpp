#include "platform/components/Forms.h"

#include "platform/accessibility/Accessibility.h"
#include "platform/widgets/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <private/qhighdpiscaling_p.h>
#include <private/qwidget_p.h>
#include <qpa/qplatformscreen.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

#include <unistd.h>

TApplication* Application = nullptr;

// ---- scroll box ----

namespace {

class ScrollBoxWidget : public ControlWidget {
public:
    QScrollBar* bar = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (bar && bar->isVisible()) {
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
        if (!updating) {
            ScrollTo(vertical, value);
        }
    });
    SetBounds(0, 0, 185, 41);
}

TScrollBox::~TScrollBox() {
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
    return Width() - 2 * BorderWidth() - (vertical.IsScrollBarVisible() ? ScrollBarWidth : 0);
}

int TScrollBox::ClientHeight() const {
    return Height() - 2 * BorderWidth() - (horizontal.IsScrollBarVisible() ? ScrollBarWidth : 0);
}

QPoint TScrollBox::ClientOrigin() const {
    return {BorderWidth(), BorderWidth()};
}

void TScrollBox::ChildrenChanged() {
    UpdateRanges();
}

void TScrollBox::ClientSizeChanged() {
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
        if (control->Align() != alNone || !control->Visible()) {
            continue;
        }
        right = std::max(right, control->Left() + control->Width() + horizontal.position);
        bottom = std::max(bottom, control->Top() + control->Height() + vertical.position);
    }
    const bool barWasVisible = vertical.IsScrollBarVisible();
    horizontal.range = horizontal.visible ? right : 0;
    vertical.range = vertical.visible ? bottom : 0;
    updating = false;
    // A shorter content pulls the position back within the range.
    ScrollTo(vertical, vertical.position);
    ScrollTo(horizontal, horizontal.position);
    PlaceScrollBar();
    if (barWasVisible != vertical.IsScrollBarVisible()) {
        AlignControls();
    }
}

void TScrollBox::ScrollTo(TControlScrollBar& which, int value) {
    if (updating) {
        return;
    }
    const int extent = &which == &vertical ? ClientHeight() : ClientWidth();
    const int limit = std::max(0, which.range - extent);
    const int target = which.visible ? std::clamp(value, 0, limit) : 0;
    const int delta = which.position - target;
    if (delta == 0) {
        return;
    }
    // Controls placed since the event loop last ran show first: shown after the blit, a control in
    // view would be painted a frame late, as what the blit moved lies outside the repainted strip.
    ShowPlacedControls();
    updating = true;
    which.position = target;
    const bool vertically = &which == &vertical;
    ScrollWidget(vertically ? 0 : delta, vertically ? delta : 0);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Align() != alNone) {
            control->Invalidate(); // stays in place, so what the blit moved over it is repainted
        } else if (vertically) {
            control->SetTop(control->Top() + delta);
        } else {
            control->SetLeft(control->Left() + delta);
        }
    }
    if (BorderWidth() > 0) {
        Widget()->update();
    }
    updating = false;
    PlaceScrollBar();
}

// Moves the child widgets in one go and has Qt blit the pixels that stay in view; the bounds the
// caller sets next then agree with where the widgets already are. Qt blits a scroll only where no
// sibling above overlaps the whole box and repaints all of it otherwise, so a bar laid over the
// box's edge would cost a full repaint of the box on every scroll. Where the siblings leave one
// rectangle of the box uncovered, only that is scrolled: what lies under them is not seen.
void TScrollBox::ScrollWidget(int dx, int dy) {
    QWidget* widget = Widget();
    QWidgetPrivate* scrolled = QWidgetPrivate::get(widget);
    const QRegion uncovered =
        QRegion(widget->rect()) - scrolled->overlappedRegion(widget->geometry()).translated(-widget->pos());
    if (!widget->isVisible() || uncovered.rectCount() != 1 || uncovered.boundingRect() == widget->rect()) {
        widget->scroll(dx, dy);
        return;
    }
    scrolled->scrollChildren(dx, dy);
    widget->scroll(dx, dy, uncovered.boundingRect());
}

void TScrollBox::PlaceScrollBar() {
    if (!bar) {
        return;
    }
    const bool show = vertical.IsScrollBarVisible();
    const bool wasUpdating = updating;
    updating = true;
    bar->setRange(0, std::max(0, vertical.range - ClientHeight()));
    bar->setPageStep(std::max(1, ClientHeight()));
    bar->setValue(vertical.position);
    updating = wasUpdating;
    bar->setGeometry(Width() - BorderWidth() - ScrollBarWidth, BorderWidth(), ScrollBarWidth, ClientHeight());
    bar->setVisible(show);
    bar->raise();
}

// ---- forms ----

// What a form keeps of the window system: the screen it follows while maximised, and, while it is
// drawn inside the main form, the focus to give back and the shield under it.
struct FormWindow {
    QObject context; // the screen connections end with it
    QMetaObject::Connection screenOfWindow;
    QPointer<QWidget> shield;
    QPointer<QWidget> focusBelow;
    bool watchingScreens = false;
};

namespace {

// Forms drawn inside the main form at this moment.
std::vector<TForm*> surfaces;

bool IsInside(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// The first control of a form in tab order that takes the focus: where the focus goes when the
// form opens.
QWidget* FirstInTabOrder(QWidget* container) {
    for (QWidget* next = container->nextInFocusChain(); next && next != container;
         next = next->nextInFocusChain()) {
        if (container->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) &&
            next->isVisibleTo(container) && next->isEnabled()) {
            return next;
        }
    }
    return nullptr;
}

// Lies over the main form under a modal surface drawn inside it: it takes every press, release and
// wheel turn meant for the main form, so nothing below reacts and nothing can bring the main form
// over the surface. It paints nothing: the main form shows through.
class ModalShield : public QWidget {
public:
    explicit ModalShield(QWidget* host)
        : QWidget(host) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::ArrowCursor);
        setGeometry(host->rect());
        host->installEventFilter(this);
        HideFromAccessibility(this); // nothing a screen reader could read or press
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        return false;
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

} // namespace

class FormWidget : public ControlWidget {
public:
    TForm* Form() const { return static_cast<TForm*>(Control()); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // A window manager's close request closes the form as Close does.
        event->ignore();
        if (TForm* form = Form()) {
            Dispatch([form] { form->Close(); });
        }
    }
    // Keys a form drawn inside the main form does not use stay in it: they mean nothing below.
    void keyPressEvent(QKeyEvent* event) override { event->setAccepted(!isWindow()); }
    void keyReleaseEvent(QKeyEvent* event) override { event->setAccepted(!isWindow()); }
};

TForm::TForm(TComponent* owner)
    : TWinControl(owner, new FormWidget)
    , window(std::make_unique<FormWindow>()) {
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
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), this), surfaces.end());
    delete window->shield;
    if (Application && Application->mainForm == this) {
        Application->mainForm = nullptr; // no dangling main form for placement and focus
    }
}

QWidget* TForm::MainFormWidget() const {
    if (!Application || !Application->MainForm() || Application->MainForm() == this) {
        return nullptr;
    }
    return Application->MainForm()->Widget();
}

bool TForm::InsideMainForm() const {
    return !Widget()->isWindow();
}

Qt::WindowFlags TForm::WindowFlags(bool inside) const {
    Qt::WindowFlags flags = inside ? Qt::SubWindow : Qt::Window; // a sub-window keeps Tab within it
    if (borderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    }
    return flags;
}

void TForm::ApplyWindowFlags() {
    const bool wasVisible = Widget()->isVisible();
    Widget()->setWindowFlags(WindowFlags(InsideMainForm()));
    if (wasVisible) {
        Widget()->show();
    }
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    borderStyle = value;
    ApplyWindowFlags();
}

void TForm::SetWindowState(TWindowState value) {
    if (value == wsMaximized && windowState != wsMaximized) {
        designedWidth = Width();
        designedHeight = Height();
    }
    windowState = value;
    if (Widget()->isVisible()) {
        PlaceBeforeShow();
    }
}

void TForm::SetSmallestClient(int width, int height) {
    smallestWidth = width;
    smallestHeight = height;
}

void TForm::SetPosition(TPosition value) {
    position = value;
}

void TForm::CaptionChanged() {
    Widget()->setWindowTitle(Caption().ToQString());
}

// A dialog over the main form is a surface drawn inside it, not a window of its own: so no window
// manager or compositor can give it a task, place it elsewhere, lose it under the main form or let
// panels come over the main form while it has the focus, and its rounded shape is drawn by us.
void TForm::MoveInsideMainForm() {
    QWidget* host = MainFormWidget();
    if (!host || Widget()->parentWidget() == host) {
        return;
    }
    Widget()->setParent(host, WindowFlags(true));
    surfaces.push_back(this);
}

void TForm::PlaceInsideMainForm() {
    const TForm* main = Application->MainForm();
    if (position == poMainFormCenter) {
        const QRect around = main->BoundsRect();
        SetBounds(around.x() + (around.width() - Width()) / 2, around.y() + (around.height() - Height()) / 2,
                  Width(), Height());
    }
    ShowBoundsInsideMainForm();
}

void TForm::ShowBoundsInsideMainForm() {
    Widget()->setGeometry(BoundsRect().translated(-Application->MainForm()->BoundsRect().topLeft()));
}

void TForm::PlaceBeforeShow() {
    QScreen* screen = Widget()->screen();
    if (windowState == wsMaximized && screen) {
        FitScreenToDesign(screen);
        // The full-screen state keeps the window over panels and docks wherever a window manager or
        // compositor acts on it; the geometry covers the screen where none does.
        SetBounds(screen->geometry().x(), screen->geometry().y(), screen->geometry().width(),
                  screen->geometry().height());
        const Qt::WindowState state = borderStyle == bsNone ? Qt::WindowFullScreen : Qt::WindowMaximized;
        Widget()->setWindowState(state);
        WatchScreens();
        return;
    }
    if (InsideMainForm()) {
        if (!placed) {
            placed = true;
            PlaceInsideMainForm();
        } else {
            ShowBoundsInsideMainForm();
        }
        return;
    }
    if (placed) {
        return; // a centred form stays where it was first shown
    }
    placed = true;
    QRect around;
    if (position == poMainFormCenter && MainFormWidget()) {
        around = Application->MainForm()->BoundsRect();
    } else if ((position == poScreenCenter || position == poDesktopCenter || position == poMainFormCenter) &&
               screen) {
        around = screen->geometry();
    }
    if (around.isValid()) {
        SetBounds(around.x() + (around.width() - Width()) / 2, around.y() + (around.height() - Height()) / 2,
                  Width(), Height());
    }
}

void TForm::WatchScreens() {
    if (QWindow* handle = Widget()->windowHandle()) {
        QObject::disconnect(window->screenOfWindow);
        window->screenOfWindow = QObject::connect(handle, &QWindow::screenChanged, &window->context,
                                                  [this](QScreen* screen) { FollowScreen(screen); });
    }
    if (window->watchingScreens) {
        return;
    }
    window->watchingScreens = true;
    QObject* context = &window->context;
    auto watch = [this, context](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, [this, screen] {
            if (Widget()->screen() == screen) {
                FollowScreen(screen);
            }
        });
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    QObject::connect(qApp, &QGuiApplication::screenAdded, context, [this, watch](QScreen* screen) {
        watch(screen);
        FollowScreen(nullptr);
    });
    // Qt moves the window off a screen that goes only after telling us; look once it has.
    QObject::connect(qApp, &QGuiApplication::screenRemoved, context,
                     [this, context] { QTimer::singleShot(0, context, [this] { FollowScreen(nullptr); }); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, context,
                     [this](QScreen* screen) { FollowScreen(screen); });
}

void TForm::FollowScreen(QScreen* screen) {
    if (windowState != wsMaximized || !Widget()->isVisible() || InsideMainForm()) {
        return;
    }
    if (!screen) {
        screen = Widget()->screen();
    }
    if (!screen) {
        return;
    }
    FitScreenToDesign(screen);
    const QRect area = screen->geometry();
    if (BoundsRect() != area) {
        SetBounds(area.x(), area.y(), area.width(), area.height());
    }
}

namespace {

// Qt's scale of each screen, by name, before a form changed it: what the screen goes back to once it
// is large enough again.
std::map<QString, qreal>& NaturalScales() {
    static std::map<QString, qreal> scales;
    return scales;
}

// Sets the screen's whole scale, the factor between its logical and its device pixels. Qt multiplies
// the factor given for a screen with the process-wide one, which it reads from QT_SCALE_FACTOR as
// this does; the screen's factor replaces the one Qt derives from the desktop's DPI (Xft.dpi). It is
// set in one step: an interim factor makes Qt lay the window out at that scale first, and on X11 the
// window is then left drawn partly at each scale.
void SetScreenScale(QScreen* screen, qreal scale) {
    bool valid = false;
    const qreal processWide = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&valid);
    QHighDpiScaling::setScreenFactor(screen, valid && processWide > 0 ? scale / processWide : scale);
}

} // namespace

// Qt then does the rest: the screen's logical size becomes the designed size (or more, in one
// direction), painting goes to device pixels at that scale, so text and lines stay crisp, and
// mouse positions, the cursor and accessible extents are mapped with the same factor. A scale below
// one device pixel per logical pixel needs ShrunkPainting as well.
void TForm::FitScreenToDesign(QScreen* screen) {
    if (!screen || !screen->handle() || smallestWidth <= 0 || smallestHeight <= 0 || designedWidth <= 0 ||
        designedHeight <= 0) {
        return;
    }
    const qreal natural =
        NaturalScales().try_emplace(screen->name(), QHighDpiScaling::factor(screen)).first->second;
    const QSizeF size = QSizeF(screen->handle()->geometry().size()) / natural;
    qreal scale = natural;
    if (size.width() < smallestWidth || size.height() < smallestHeight) {
        scale *= std::min(size.width() / designedWidth, size.height() / designedHeight);
    }
    if (!qFuzzyCompare(QHighDpiScaling::factor(screen), scale)) {
        SetScreenScale(screen, scale);
    }
}

void TForm::BoundsChanged(const QRect& old) {
    if (!InsideMainForm()) {
        TWinControl::BoundsChanged(old);
    } else {
        ShowBoundsInsideMainForm();
        if (old.size() != BoundsRect().size()) {
            ClientSizeChanged();
        }
    }
    if (Application && Application->MainForm() == this) {
        // The surfaces inside go with it; a centred one stays centred on a screen of another size,
        // and one hidden now is centred anew when it next opens, rather than kept at a place that
        // may lie off the smaller screen.
        for (TForm* surface : surfaces) {
            if (surface->Widget()->isVisible()) {
                surface->PlaceInsideMainForm();
            } else if (old.size() != BoundsRect().size()) {
                surface->placed = false;
            }
        }
    }
}

void TForm::SetVisible(bool value) {
    if (value == Widget()->isVisible() && value == Visible()) {
        return;
    }
    QWidget* host = MainFormWidget();
    if (value) {
        ShowPlacedControls(); // the form shows with its controls, not without them for a frame
        const bool belongsInside = host && host->isVisible() && windowState != wsMaximized &&
                                   (position == poMainFormCenter || Modal());
        if (belongsInside) {
            MoveInsideMainForm();
        }
        PlaceBeforeShow();
        if (OnShow) {
            Dispatch([this] { OnShow(this); });
        }
    }
    if (InsideMainForm()) {
        if (value) {
            if (!IsInside(host->focusWidget(), Widget())) {
                window->focusBelow = host->focusWidget();
            }
            if (Modal() && !window->shield) {
                window->shield = new ModalShield(host);
            }
        } else {
            delete window->shield;
            // Back to the control focused below before, unless the program has focused another
            // meanwhile (Save focuses the new test's first card).
            QWidget* focus = host ? host->focusWidget() : nullptr;
            QWidget* target = focus && !IsInside(focus, Widget()) ? focus : window->focusBelow.data();
            if (target && target->isVisible()) {
                target->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    TControl::SetVisible(value);
    Widget()->setVisible(value);
    if (value) {
        if (InsideMainForm()) {
            Widget()->raise();
        }
        Widget()->activateWindow();
        if (!IsInside(QApplication::focusWidget(), Widget()) && Widget()->isVisible()) {
            if (QWidget* first = FirstInTabOrder(Widget())) {
                first->setFocus(Qt::TabFocusReason);
            }
        }
    }
}

void TForm::Close() {
    if (modalLoop) {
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
    SetVisible(false);
    modalResult = mrNone;
    ControlWidget::ForgetHoverEverywhere();
    QEventLoop loop;
    modalLoop = &loop; // set first: a modal form is drawn inside the main form
    QWidget* host = MainFormWidget();
    const bool inside = host && host->isVisible();
    if (!inside) {
        Widget()->setWindowModality(Qt::ApplicationModal);
    }
    // Modal from before it shows, so that assistive technology meets it as a modal dialog.
    NotifyModalChanged(this);
    SetVisible(true);
    if (Widget()->isVisible()) { // OnShow may have closed it
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop = nullptr;
    NotifyModalChanged(this);
    if (!inside) {
        Widget()->setWindowModality(Qt::NonModal);
        // Back to the form below, to the control last focused there, with or without a window manager.
        if (host && host->isVisible()) {
            host->activateWindow();
            if (QWidget* focus = host->focusWidget()) {
                focus->setFocus(Qt::ActiveWindowFocusReason);
            }
        }
    }
    return modalResult == mrNone ? mrCancel : modalResult;
}

// ---- application ----

namespace {

// The word on a message box's button is the program's own, in Cyrillic letters: Qt's Russian
// translation leaves OK in Latin letters, and a system may be without that translation at all.
void SayOk(QMessageBox& box) {
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setText(QStringLiteral("ОК"));
    }
}

// What Qt says while it starts its window system is held back until it is known whether one starts:
// when none can, Qt ends the process with a fatal message and abort(), so a core dump and English
// text would be all a pupil or a script gets. Instead the process says why in one line and ends.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler previousMessageHandler = nullptr;

// The libraries under Qt write to standard error themselves (libwayland: "XDG_RUNTIME_DIR is
// invalid or not set"), past Qt's message handler; that is held back the same way, in a file in
// place of standard error, and written out once a window system has started.
class HeldStandardError {
public:
    HeldStandardError() {
        std::fflush(stderr);
        held = std::tmpfile();
        saved = held ? dup(STDERR_FILENO) : -1;
        if (saved < 0 || dup2(fileno(held), STDERR_FILENO) < 0) {
            Forget();
        }
    }
    ~HeldStandardError() { Forget(); }
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;

    // Puts standard error back; what was held is written out, or dropped when the reason to refuse
    // says it better.
    void Release(bool writeOut) {
        if (saved < 0) {
            return;
        }
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        if (writeOut) {
            std::rewind(held);
            char buffer[4096];
            for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, held)) > 0;) {
                std::fwrite(buffer, 1, read, stderr);
            }
            std::fflush(stderr);
        }
        Forget();
    }

private:
    void Forget() {
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
            saved = -1;
        }
        if (held) {
            std::fclose(held);
            held = nullptr;
        }
    }

    std::FILE* held = nullptr;
    int saved = -1;
};
HeldStandardError* heldStandardError = nullptr;

// One line in Russian for the user, one in English for the log; both in UTF-8, as the desktop reads
// them.
[[noreturn]] void RefuseToStart(const char* russian, const QString& english) {
    if (heldStandardError) {
        heldStandardError->Release(false);
    }
    std::fprintf(stderr, "%s\n", russian);
    std::fprintf(stderr, "equation-trainer: %s\n", english.toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(1); // no destructors: Qt is half made
}

QString Shown(const char* variable) {
    const QString value = qEnvironmentVariable(variable);
    QString shown;
    for (const QChar c : value.left(80)) {
        shown += c.isPrint() ? c : QChar('?'); // one line, whatever the variable holds
    }
    return value.isEmpty() ? QString("unset") : shown;
}

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, context.category ? context.category : "", text});
        return;
    }
    const QString details = QString("no window system could be started (DISPLAY %1, WAYLAND_DISPLAY %2, "
                                    "QT_QPA_PLATFORM %3)")
                                .arg(Shown("DISPLAY"), Shown("WAYLAND_DISPLAY"), Shown("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        RefuseToStart("Тренажёр не может открыть окно: нет доступного экрана (ни X11, ни Wayland).", details);
    }
    RefuseToStart("Тренажёр не может открыть окно: заданная в QT_QPA_PLATFORM графическая система не "
                  "запускается.",
                  details);
}

std::unique_ptr<QApplication> StartQt(int& argc, char** argv) {
    previousMessageHandler = qInstallMessageHandler(HoldStartupMessage);
    HeldStandardError heldError;
    heldStandardError = &heldError;
    auto application = std::make_unique<QApplication>(argc, argv);
    heldError.Release(true);
    heldStandardError = nullptr;
    qInstallMessageHandler(previousMessageHandler);
    // Below 16 bits of colour Qt's raster painting fails once an edit draws its caret.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 0;
    if (depth < 16) {
        RefuseToStart("Тренажёр не может открыть окно: экрану нужно не меньше 16 бит цвета.",
                      QString("the screen has %1 bits of colour, at least 16 are needed").arg(depth));
    }
    // A window system that started after another could not gets its say as usual.
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
    return application;
}

// Qt's widgets paint their logical pixels one to one on a screen with fewer device pixels than the
// design has (ScaleToDevice): overlapping and cut off. The layer's own widgets scale their painters;
// for Qt's (the edits, the message boxes' labels and buttons, menus) the paint event is replayed
// through a painter that scales to the device, which the widget's own painting then shares
// (QWidget::render), so text and lines are drawn at the device's resolution, not shrunk from a
// picture.
class ShrunkPainting : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || replaying || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        // A window paints no more than the ground Qt fills in device pixels already.
        if (widget->devicePixelRatioF() >= 1 || widget->isWindow() || dynamic_cast<ControlWidget*>(widget)) {
            return false;
        }
        QPainter painter(widget);
        if (!ScaleToDevice(painter)) {
            return false;
        }
        // Qt marks the widget as being painted and would refuse to paint it again inside.
        const bool inPaint = widget->testAttribute(Qt::WA_WState_InPaintEvent);
        widget->setAttribute(Qt::WA_WState_InPaintEvent, false);
        replaying = true;
        // All of it: the region Qt asks for is rounded out to device pixels below, and the window's
        // own clip keeps the painting to that.
        widget->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
        replaying = false;
        widget->setAttribute(Qt::WA_WState_InPaintEvent, inPaint);
        return true;
    }

private:
    bool replaying = false;
};

// The icon compiled in with the pictures, in the given sizes of those drawn for it.
QIcon ProgramIcon(std::initializer_list<const char*> sizes) {
    QIcon icon;
    for (const char* size : sizes) {
        const QString file =
            QString(":/icons/%1/apps/%2.png").arg(QLatin1String(size), QLatin1String(ProgramId));
        if (QFileInfo::exists(file)) {
            icon.addFile(file);
        }
    }
    return icon;
}

// Every window shows the program's icon from its first frame, but decoding all its sizes (and Qt
// converting each for the window system) takes a noticeable part of the start. So the first
// window gets the panel's 48 x 48 picture, and once a window is on screen every size follows, for
// a task switcher or a dock that shows it large.
class LargeIconsOnceShown : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    QApplication::setWindowIcon(ProgramIcon({"48x48", "128x128", "256x256"}));
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

TApplication::TApplication(int argc, char** argv)
    : TComponent(nullptr) {
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(std::string_view(argv[i] ? argv[i] : ""));
    }
    if (!QApplication::instance()) {
        static int qtArgc = 1;
        static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : const_cast<char*>("trainer"), nullptr};
        qtApplication = StartQt(qtArgc, qtArgv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    // Who the program is to the desktop, before its first window: panels match the window class with
    // the menu entry's StartupWMClass on X11 and the app id with the menu entry's name on Wayland, and
    // every window, the dialog and the message boxes included, shows the program's own icon.
    QGuiApplication::setApplicationName(QString::fromLatin1(ProgramClass));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ProgramId));
    QApplication::setWindowIcon(ProgramIcon({"48x48"}));
    largeIcons = std::make_unique<LargeIconsOnceShown>();
    qApp->installEventFilter(largeIcons.get());
    shrunkPainting = std::make_unique<ShrunkPainting>();
    qApp->installEventFilter(shrunkPainting.get());
    // Qt's own texts (the edit menu) in Russian like the program's, before any widget takes one, from
    // the system's Qt translations as every Qt program on it reads them; without them they stay English.
    qtTexts = std::make_unique<QTranslator>();
    if (qtTexts->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtTexts.get());
    }
    InstallAccessibility();
    title =
        arguments.empty() ? String("") : String::FromQString(QFileInfo(arguments[0].ToQString()).baseName());
    Application = this;
}

TApplication::~TApplication() {
    DestroyComponents(); // the forms, while Qt still runs
    if (Application == this) {
        Application = nullptr;
    }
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
    if (!terminated && mainForm->Widget()->isVisible()) {
        QApplication::exec();
    }
}

void TApplication::Terminate() {
    terminated = true;
    QCoreApplication::exit(0);
}

// A message box belongs to the main form, as a dialog does: while the main form is on screen the box
// is drawn inside it, its caption above it, over a shield that keeps every click from the main form,
// so no window manager or compositor can put it below the main form, give it a task or let a panel
// come over it. Before the main form is first on screen (the help box) it is a dialog window of the
// main form: no task of its own, kept above it and centred. The focus goes to the box's button and
// back where it was.
void TApplication::RunMessageBox(int icon, const QString& caption, const QString& text) {
    QWidget* host = mainForm ? mainForm->Widget() : nullptr;
    if (!host || !host->isVisible()) {
        QMessageBox box(QMessageBox::Icon(icon), caption, text, QMessageBox::Ok, host);
        SayOk(box);
        box.exec();
        return;
    }
    ControlWidget::ForgetHoverEverywhere();
    const QPointer<QWidget> focusBelow = host->focusWidget();
    const QPointer<QWidget> shield = new ModalShield(host);
    // Owned by the main form, so that a main form that goes while the box is up takes the box along.
    const QPointer<QFrame> frame = new QFrame(host, Qt::SubWindow); // keeps the Tab key within it
    // A modal alert from before anything in it is made: Qt meets its widgets while it makes them.
    ModalBoxOpened(frame, caption, text);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame);
    auto* title = new QLabel(caption, frame);
    HideFromAccessibility(title); // the box is named by it
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    const QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Icon(icon), caption, text, QMessageBox::Ok, frame);
    box->setWindowFlags(Qt::Widget);
    SayOk(*box);
    layout->addWidget(box);
    // The box takes its size as it is shown; the frame fits it then, centred on the main form.
    frame->show();
    layout->activate();
    frame->adjustSize();
    frame->move((host->width() - frame->width()) / 2, (host->height() - frame->height()) / 2);
    frame->raise();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->setFocus(Qt::OtherFocusReason);
    }
    box->exec();
    ModalBoxClosed(frame);
    delete frame;
    delete shield;
    if (focusBelow && focusBelow->isVisible()) {
        focusBelow->setFocus(Qt::OtherFocusReason);
    }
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
    RunMessageBox(QMessageBox::Critical, title.ToQString(), message.ToQString());
}

int TApplication::MessageBox(const String& text, const String& caption, int flags) {
    if (OnMessageBox) {
        return OnMessageBox(text, caption, flags);
    }
    RunMessageBox(QMessageBox::NoIcon, caption.ToQString(), text.ToQString());
    return IDOK;
}

String ParamStr(int index) {
    if (!Application || index < 0 || index >= static_cast<int>(Application->Arguments().size())) {
        return String("");
    }
    return Application->Arguments()[static_cast<std::size_t>(index)];
}

int ParamCount() {
    return Application ? std::max(0, static_cast<int>(Application->Arguments().size()) - 1) : 0;
}
