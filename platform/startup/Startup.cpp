#include "platform/startup/Startup.h"

#include <QApplication>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// What Qt says while it starts its window system is held back until it is known whether one starts:
// when none can, Qt ends the process with a fatal message and abort(), so a core dump and English
// text would be all a pupil or a script gets. Instead the process says why in one line and ends.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage>* heldMessages = nullptr; // while Qt starts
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
        // What cannot be read back is dropped: it was only Qt's and its libraries' talk.
        if (writeOut && std::fseek(held, 0, SEEK_SET) == 0) {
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
TProgramIdentity program;

// One line in Russian for the user, one in English for the log; both in UTF-8, as the desktop reads
// them.
[[noreturn]] void RefuseToStart(const char* russian, const QString& english) {
    if (heldStandardError) {
        heldStandardError->Release(false);
    }
    if (russian) {
        std::fprintf(stderr, "%s\n", russian);
    }
    if (program.windowClass) {
        std::fprintf(stderr, "%s: ", program.windowClass);
    }
    std::fprintf(stderr, "%s\n", english.toUtf8().constData());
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
        if (heldMessages) {
            heldMessages->push_back({type, context.category ? context.category : "", text});
        }
        return;
    }
    const QString details = QString("no window system could be started (DISPLAY %1, WAYLAND_DISPLAY %2, "
                                    "QT_QPA_PLATFORM %3)")
                                .arg(Shown("DISPLAY"), Shown("WAYLAND_DISPLAY"), Shown("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        RefuseToStart(program.noWindowSystem, details);
    }
    RefuseToStart(program.platformFails, details);
}

// When the X server or the Wayland compositor goes away, Qt's platform plugin says so in English and
// ends the process with 1 at once; the program's own line comes first, and the end is ours, whatever
// the plugin would do after its message.
bool SaysTheDisplayWentAway(const QString& text) {
    return text.startsWith(QLatin1String("The X11 connection broke")) ||
           text.startsWith(QLatin1String("The Wayland connection broke")) ||
           text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void WatchForLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!SaysTheDisplayWentAway(text)) {
        previousMessageHandler(type, context, text);
        return;
    }
    // Qt's Wayland plugin may say it from its event thread and the main thread at once: the first
    // says it and ends the process, the other waits for that.
    static std::atomic_flag saying = ATOMIC_FLAG_INIT;
    if (saying.test_and_set()) {
        for (;;) {
            pause();
        }
    }
    if (program.displayLost) {
        std::fprintf(stderr, "%s\n", program.displayLost);
    }
    if (program.windowClass) {
        std::fprintf(stderr, "%s: ", program.windowClass);
    }
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(1); // the window system is gone: nothing of Qt's can be closed cleanly
}

// Qt takes any scale it can read as a number: 0, nan, inf or -1 left the window unshown, 1e-300
// overflowed its geometry. A scale outside what any screen needs is dropped, as Qt drops one it
// cannot read, and the program runs as without it.
bool UsableScale(const QString& text) {
    bool number = false;
    const double scale = text.trimmed().toDouble(&number);
    return number && std::isfinite(scale) && scale >= 0.1 && scale <= 10;
}

void DropUnusableScales() {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") &&
        !UsableScale(qEnvironmentVariable("QT_SCALE_FACTOR"))) {
        qunsetenv("QT_SCALE_FACTOR");
    }
    if (!qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS")) {
        return;
    }
    // Entries "factor" for the screens in order, or "name=factor".
    QStringList kept;
    for (const QString& entry :
         qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").split(';', Qt::SkipEmptyParts)) {
        if (UsableScale(entry.section('=', -1))) {
            kept << entry;
        }
    }
    if (kept.isEmpty()) {
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
    } else {
        qputenv("QT_SCREEN_SCALE_FACTORS", kept.join(';').toLocal8Bit());
    }
}

// Qt scales the screen by the desktop's DPI (X11's Xft.dpi, or Xft/DPI from a settings manager)
// over 96, whatever its size: a million made a screen of 1280 pixels less than one wide, and the
// window had nowhere to go. Up to 1024 times 96 (98,304) one scaled pixel is left, and the window
// still fits a 1280 x 1024 screen; past that it is larger than the screen, or none is left. Such a
// DPI is dropped as an unusable scale is: the program starts again at once at the desktop's normal
// 96, which QT_FONT_DPI sets ahead of the desktop's, and says so. Qt reads that variable once a
// process, so a fresh process is the only way it takes it.
constexpr const char normalDpi[] = "96";
constexpr double largestScale = 1024;

bool ScreenScaledToNothing(const QScreen* screen) {
    if (!screen || qEnvironmentVariable("QT_FONT_DPI") == QLatin1String(normalDpi)) {
        return false;
    }
    const double scale = screen->devicePixelRatio();
    return scale > largestScale || (scale > 1 && screen->geometry().isEmpty());
}

// The command line as the process was started, read back from the kernel: Qt's application was
// given the program's name alone.
[[noreturn]] void StartAgainAtNormalDpi(const QScreen* screen) {
    const QString english = QString("the desktop's DPI of %1 would scale the screen to nothing; started "
                                    "at %2 DPI instead")
                                .arg(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()))
                                .arg(QLatin1String(normalDpi));
    if (heldStandardError) {
        heldStandardError->Release(false);
    }
    if (program.unusableDpi) {
        std::fprintf(stderr, "%s\n", program.unusableDpi);
    }
    if (program.windowClass) {
        std::fprintf(stderr, "%s: ", program.windowClass);
    }
    std::fprintf(stderr, "%s\n", english.toUtf8().constData());
    std::fflush(stderr);
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    for (size_t at = 0; at < line.size();) {
        const size_t end = std::min(line.find('\0', at), line.size());
        words.emplace_back(line, at, end - at);
        at = end + 1;
    }
    std::vector<char*> arguments;
    arguments.reserve(words.size() + 1);
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    qputenv("QT_FONT_DPI", normalDpi);
    if (!words.empty()) {
        execv("/proc/self/exe", arguments.data());
    }
    RefuseToStart(program.noScreen, QString("the program could not be started again: %1").arg(english));
}

} // namespace

std::unique_ptr<QApplication> StartQt(int& argc, char** argv, const TProgramIdentity& identity) {
    program = identity;
    DropUnusableScales();
    std::vector<HeldMessage> held;
    heldMessages = &held;
    const QtMessageHandler before = qInstallMessageHandler(HoldStartupMessage);
    if (before != WatchForLostDisplay) { // still ours from an application before this one
        previousMessageHandler = before;
    }
    HeldStandardError heldError;
    heldStandardError = &heldError;
    auto application = std::make_unique<QApplication>(argc, argv);
    if (ScreenScaledToNothing(QGuiApplication::primaryScreen())) {
        StartAgainAtNormalDpi(QGuiApplication::primaryScreen());
    }
    heldError.Release(true);
    heldStandardError = nullptr;
    qInstallMessageHandler(WatchForLostDisplay);
    heldMessages = nullptr;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->geometry().isEmpty()) {
        // linuxfb without a framebuffer, for one: the plugin starts and adds no screen.
        RefuseToStart(program.noScreen,
                      QString("the window system %1 started without a screen (QT_QPA_PLATFORM %2)")
                          .arg(QGuiApplication::platformName(), Shown("QT_QPA_PLATFORM")));
    }
    // Below 16 bits of colour Qt's raster painting fails once an edit draws its caret.
    const int depth = screen->depth();
    if (depth < 16) {
        RefuseToStart(program.tooFewColours,
                      QString("the screen has %1 bits of colour, at least 16 are needed").arg(depth));
    }
    // A window system that started after another could not gets its say as usual.
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    return application;
}
