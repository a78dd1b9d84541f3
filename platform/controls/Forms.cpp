#include "platform/controls/Forms.h"

// The one arrow upward from the components: the application's start registers accessibility as
// their observer. Nothing else here reaches it.
#include "platform/accessibility/Accessibility.h"
#include "platform/application/CaretRest.h"
#include "platform/controls/ComponentObserver.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/Modality.h"
#include "platform/controls/Widgets.h"
#include "platform/graphics/Painting.h"
#include "platform/startup/Startup.h"
#include "platform/surfaces/Surfaces.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

TApplication* Application = nullptr;

// What a form keeps of the window system: the screen it follows while maximised, and, while it is
// drawn inside the main form, the focus to give back and the shield under it.
struct FormWindow {
    QObject context; // the screen connections end with it
    QMetaObject::Connection screenOfWindow;
    QPointer<QWidget> shield;
    QPointer<QWidget> focusBelow;
    bool watchingScreens = false;
};

LayerState* TheLayerState() {
    return Application ? Application->layer.get() : nullptr;
}

namespace {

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

// Where the teacher works: on X11 the monitor under the pointer, not the primary one Qt would take.
// A Wayland client knows no pointer position and leaves the output to the compositor.
QScreen* StartingScreen(QWidget* widget) {
    if (widget->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return widget->screen();
    }
    QScreen* under = QGuiApplication::screenAt(QCursor::pos());
    return under ? under : widget->screen();
}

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
    if (LayerState* layer = TheLayerState()) {
        std::erase(layer->surfaces, this);
    }
    // The forms drawn inside this one destroy their widgets themselves: handed back first, or Qt
    // would delete them with this widget's children and their forms a second time.
    const QObjectList children = Widget()->children();
    for (QObject* child : children) {
        auto* inside = dynamic_cast<FormWidget*>(child);
        if (inside && inside->Form() && !inside->Form()->Parent()) {
            inside->Form()->LeaveMainForm();
        }
    }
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
    if (LayerState* layer = TheLayerState()) {
        layer->surfaces.push_back(this);
    }
}

// Back to a hidden window of its own, for a main form that goes before it; shown again, it is
// placed anew.
void TForm::LeaveMainForm() {
    if (LayerState* layer = TheLayerState()) {
        std::erase(layer->surfaces, this);
    }
    if (modalLoop) {
        modalLoop->exit(mrCancel);
    }
    delete window->shield;
    Widget()->hide();
    Widget()->setParent(nullptr, WindowFlags(false));
    TControl::SetVisible(false);
    placed = false;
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
    const TForm* main = Application->MainForm();
    const QSize was = Widget()->size();
    Widget()->setGeometry(main->ClientToWidget(BoundsRect().translated(-main->BoundsRect().topLeft())));
    if (Widget()->size() != was) {
        PlaceChildWidgets();
    }
}

QRect TForm::WindowGeometry() const {
    // Maximised, it covers the screen's pixels, which its design size covers at the scale.
    if (windowState == wsMaximized && screenArea.isValid() && BoundsRect() == DesignArea(screenArea)) {
        return screenArea;
    }
    return TWinControl::WindowGeometry();
}

void TForm::ScaleChanged() {
    if (InsideMainForm()) {
        ShowBoundsInsideMainForm();
    } else {
        TWinControl::ScaleChanged();
    }
}

QRect TForm::DesignArea(const QRect& pixels) {
    // Rounded up, so that the design covers every pixel of the screen.
    const qreal scale = LayerScale();
    return QRect(pixels.topLeft(),
                 QSize(DesignLength(pixels.width(), scale), DesignLength(pixels.height(), scale)));
}

void TForm::TakeScreenArea(const QRect& area) {
    screenArea = area;
    const QRect design = DesignArea(area);
    if (BoundsRect() != design) {
        SetBounds(design.x(), design.y(), design.width(), design.height());
    } else if (Widget()->geometry() != area) {
        Widget()->setGeometry(area);
    }
}

void TForm::PlaceBeforeShow() {
    QScreen* screen = Widget()->screen();
    if (windowState == wsMaximized && screen) {
        if (QScreen* starting = StartingScreen(Widget()); starting != screen) {
            Widget()->setScreen(starting);
            screen = starting;
        }
        const bool rescaled = FitScreenToDesign(screen);
        // The full-screen state keeps the window over panels and docks wherever a window manager or
        // compositor acts on it; the geometry covers the screen where none does.
        TakeScreenArea(screen->geometry());
        if (rescaled) {
            ApplyScaleEverywhere();
        }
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
        const auto follow = [this, screen] {
            if (Widget()->screen() == screen) {
                FollowScreen(screen);
            }
        };
        QObject::connect(screen, &QScreen::geometryChanged, context, follow);
        // A desktop scale changed (a new Xft.dpi) changes the screen's size in Qt's pixels, and so
        // the scale that fits the design; Qt tells of its DPI first.
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, context, follow);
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
    const bool rescaled = FitScreenToDesign(screen);
    TakeScreenArea(screen->geometry());
    // Where Qt has the window's geometry otherwise than the widget (a screen of the same shape as the
    // one before, whose pixels the window still covers), it sees no change to make.
    QWindow* handle = Widget()->windowHandle();
    if (handle && handle->geometry() != Widget()->geometry()) {
        handle->setGeometry(Widget()->geometry());
    }
    // The window keeps its size in Qt's pixels, the screen's, whatever the scale: a new scale is a
    // repaint of all of it, each widget placed anew.
    if (rescaled) {
        ApplyScaleEverywhere();
    }
}

// The scale of the design for the screen: where the screen, in Qt's pixels, is smaller than the
// smallest client area in either direction, the whole design is shown at the scale that fits it
// (the anchors lay it out in design pixels on a client area of the screen's size at that scale);
// otherwise at 1, pixel for pixel.
bool TForm::FitScreenToDesign(QScreen* screen) {
    LayerState* layer = TheLayerState();
    if (!screen || !layer || smallestWidth <= 0 || smallestHeight <= 0 || designedWidth <= 0 ||
        designedHeight <= 0) {
        return false;
    }
    const QSizeF size = screen->geometry().size();
    if (size.isEmpty()) {
        return false;
    }
    qreal scale = 1;
    if (size.width() < smallestWidth || size.height() < smallestHeight) {
        scale = std::min(size.width() / designedWidth, size.height() / designedHeight);
    }
    if (qFuzzyCompare(layer->scale, scale)) {
        return false;
    }
    layer->scale = scale;
    return true;
}

// This form and every form the application owns, those drawn inside the main form among them.
void TForm::ApplyScaleEverywhere() {
    ApplyScale();
    for (int i = 0; Application && i < Application->ComponentCount(); ++i) {
        auto* form = dynamic_cast<TForm*>(Application->Components(i));
        if (form && form != this) {
            form->ApplyScale();
        }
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
        for (TForm* surface : Application->layer->surfaces) {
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
                window->shield = NewModalShield(host);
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
    if (value && windowState == wsMaximized && borderStyle == bsNone && !InsideMainForm() &&
        !(Widget()->windowState() & Qt::WindowFullScreen)) {
        Widget()->setWindowState(Qt::WindowFullScreen);
    }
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

// The icon compiled in with the pictures, in the given sizes of those drawn for it.
QIcon ProgramIcon(const char* appId, std::initializer_list<const char*> sizes) {
    QIcon icon;
    if (!appId) {
        return icon;
    }
    for (const char* size : sizes) {
        const QString file = QString(":/icons/%1/apps/%2.png").arg(QLatin1String(size), QLatin1String(appId));
        if (QFileInfo::exists(file)) {
            icon.addFile(file);
        }
    }
    return icon;
}

} // namespace

TApplication::TApplication(int argc, char** argv, const TProgramIdentity& identity)
    : TComponent(nullptr)
    , layer(std::make_unique<LayerState>()) {
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(std::string_view(argv[i] ? argv[i] : ""));
    }
    if (!QApplication::instance()) {
        qtProgramName = argc > 0 && argv[0] ? argv[0] : "trainer";
        qtArgv = {qtProgramName.data(), nullptr};
        qtApplication = StartQt(qtArgc, qtArgv.data(), identity);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    // Who the program is to the desktop, before its first window: panels match the window class with
    // the menu entry's StartupWMClass on X11 and the app id with the menu entry's name on Wayland, and
    // every window, the dialog and the message boxes included, shows the program's own icon.
    if (identity.windowClass) {
        QGuiApplication::setApplicationName(QString::fromLatin1(identity.windowClass));
    }
    if (identity.appId) {
        QGuiApplication::setDesktopFileName(QString::fromLatin1(identity.appId));
    }
    // Only the size a panel shows: every size given goes to the X server as the window's pixels (337 kB
    // for the larger ones, seconds on a thin client's line); a dock or a switcher that shows it larger
    // takes the installed icon theme's, found by the menu entry's name.
    QApplication::setWindowIcon(ProgramIcon(identity.appId, {"48x48"}));
    layer->caretRest = std::make_unique<CaretRest>();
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
    layer.reset(); // its fonts, pictures and palettes, while Qt still runs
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

// A message box belongs to the main form, as a dialog does. Before the main form is first on screen
// (the help box) it is a dialog window of the main form: no task of its own, kept above it and
// centred; once the main form is on screen it is drawn inside it.
void TApplication::RunMessageBox(int icon, const QString& caption, const QString& text) {
    QWidget* host = mainForm ? mainForm->Widget() : nullptr;
    if (!host || !host->isVisible()) {
        QMessageBox box(QMessageBox::Icon(icon), caption, text, QMessageBox::Ok, host);
        SayOk(box);
        box.exec();
        return;
    }
    RunMessageBoxInside(host, icon, caption, text);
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
