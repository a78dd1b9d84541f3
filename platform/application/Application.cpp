#include "platform/application/Application.h"

#include "platform/application/CaretRest.h"
#include "platform/controls/LayerState.h"
#include "platform/startup/Startup.h"
#include "platform/surfaces/MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <string>

TApplication* Application = nullptr;

namespace {

// The icon compiled in with the pictures, in the given sizes of those drawn for it.
QIcon ProgramIcon(const char* appId, std::initializer_list<const char*> sizes) {
    QIcon icon;
    if (!appId) {
        return icon;
    }
    for (const char* size : sizes) {
        const QString file = QString(":/icons/%1/apps/%2.png").arg(QLatin1String(size), QLatin1String(appId));
        // Read as PNG and nothing else: QIcon::addFile, and a reader left to guess, ask every image-format
        // plugin whether it knows the file, which loads all of them at start; Qt reads PNG itself.
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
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
    caretRest = std::make_unique<CaretRest>();
    // Qt's own texts (the edit menu) in Russian like the program's, before any widget takes one, from
    // the system's Qt translations as every Qt program on it reads them; without them they stay English.
    qtTexts = std::make_unique<QTranslator>();
    if (qtTexts->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtTexts.get());
    }
    title =
        arguments.empty() ? String("") : String::FromQString(QFileInfo(arguments[0].ToQString()).baseName());
    // The controls reach the application through their state: they lie below it.
    layer->formOwner = this;
    layer->showException = [this](const std::exception& error) {
        ShowException(error);
    };
    layer->mainFormClosed = [this] {
        Terminate();
    };
    Application = this;
    SetLayerState(layer.get());
}

TApplication::~TApplication() {
    DestroyComponents(); // the forms, while Qt still runs
    if (Application == this) {
        Application = nullptr;
        SetLayerState(nullptr);
    }
    caretRest.reset();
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

TForm* TApplication::MainForm() const {
    return layer ? layer->mainForm : nullptr;
}

void TApplication::FormCreated(TForm* form) {
    if (!layer->mainForm) {
        layer->mainForm = form;
    }
    // Not dispatched: a failure while forms are created belongs to the start-up's guard.
    if (form->OnCreate) {
        form->OnCreate(form);
    }
}

void TApplication::Run() {
    TForm* mainForm = MainForm();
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

// A message box belongs to the main form, as a dialog does: it is a form shown modally over it.
void TApplication::RunMessageBox(const String& text, const String& caption, int flags) {
    TMessageIcon icon = TMessageIcon::None;
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        icon = TMessageIcon::Error;
        break;
    case MB_ICONQUESTION:
        icon = TMessageIcon::Question;
        break;
    case MB_ICONWARNING:
        icon = TMessageIcon::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = TMessageIcon::Information;
        break;
    default:
        break;
    }
    RunMessageForm(this, MainForm(), text, caption, icon);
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
    RunMessageBox(message, title, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const String& text, const String& caption, int flags) {
    if (OnMessageBox) {
        return OnMessageBox(text, caption, flags);
    }
    RunMessageBox(text, caption, flags);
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
