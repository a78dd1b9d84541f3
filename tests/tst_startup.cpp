// The built trainer started as a script or a desktop starts it. Where no window can open, and where
// its display goes away later, it must say why in one Russian line (and at most one English line
// after it) and end with exit code 1, never abort with a core dump. With TRAINER_REALWINDOW_TESTS an X server
// of 8 bits is tried as well, and on a real X server its windows carry the names and the icon a panel shows
// for the menu entry.
#include "app/Identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The X displays whose abstract socket "@/tmp/.X11-unix/X<n>" is bound in this network namespace. A
// server in another mount namespace (a chroot, a container) leaves no file in our /tmp, yet clients
// here reach it through that socket, which Linux lists in /proc/net/unix with a leading '@'.
QSet<int> AbstractDisplays() {
    QSet<int> numbers;
    QFile table("/proc/net/unix");
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return numbers;
    }
    static const QRegularExpression name(R"(\s@/tmp/\.X11-unix/X(\d+)$)");
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QRegularExpressionMatch match = name.match(QString::fromLatin1(line));
        if (match.hasMatch()) {
            numbers.insert(match.captured(1).toInt());
        }
    }
    return numbers;
}

// A display number no X server answers on: neither its socket, its abstract socket nor its lock file
// exists.
QString UnusedDisplay() {
    const QSet<int> abstract = AbstractDisplays();
    for (int number = 150; number < 400; ++number) {
        if (!abstract.contains(number) && !QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number))) {
            return QString(":%1").arg(number);
        }
    }
    return QString();
}

// Starts an X server on the first free display number; empty when it could not. It does not reset
// when its last client leaves, or the next trainer could come while it starts again and find no
// server.
QString StartServer(QProcess& server, const QString& screen) {
#ifdef XVFB_PROGRAM
    server.setProgram(XVFB_PROGRAM);
    server.setArguments({"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start();
    if (!server.waitForStarted(5000)) {
        return QString();
    }
    QByteArray number;
    QDeadlineTimer deadline(20000);
    while (!number.contains('\n') && !deadline.hasExpired() && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    return number.contains('\n') ? ":" + QString::fromLatin1(number.trimmed()) : QString();
#else
    Q_UNUSED(server);
    Q_UNUSED(screen);
    return QString();
#endif
}

#ifdef XPROP_PROGRAM
// The trainer on that X server alone: no Wayland and no scale the caller's session may have set.
void StartOnDisplay(QProcess& trainer, const QString& display, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"}) {
        environment.remove(name);
    }
    environment.insert("DISPLAY", display);
    trainer.setProcessEnvironment(environment);
    trainer.start(TRAINER_BINARY, arguments);
}
#endif

#ifdef XPROP_PROGRAM
QString Run(const QString& program, const QStringList& arguments, const QString& display) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The trainer's visible window on that display, once it has one; empty until then.
QString TrainerWindow(const QString& display) {
    return Run(XDOTOOL_PROGRAM, {"search", "--onlyvisible", "--class", "^equation-trainer$"}, display)
        .section('\n', 0, 0);
}

// The first picture of a window's _NET_WM_ICON of the given size, as 32-bit ARGB; null if none is.
QImage WindowIcon(const QString& window, const QString& display, int size) {
    const QString text =
        Run(XPROP_PROGRAM, {"-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\\n", "_NET_WM_ICON"},
            display);
    const QStringList numbers = text.section('=', 1).split(',', Qt::SkipEmptyParts);
    qsizetype at = 0;
    while (at + 2 <= numbers.size()) {
        const int width = numbers[at].trimmed().toInt();
        const int height = numbers[at + 1].trimmed().toInt();
        at += 2;
        if (width <= 0 || height <= 0 || at + qsizetype(width) * height > numbers.size()) {
            return {};
        }
        if (width == size && height == size) {
            QImage icon(width, height, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    icon.setPixel(x, y, numbers[at++].trimmed().toUInt());
                }
            }
            return icon;
        }
        at += qsizetype(width) * height;
    }
    return {};
}

int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}
#endif

bool HasCyrillic(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) {
            return true;
        }
    }
    return false;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void unusedDisplayPassesOverAnAbstractSocket();
    void refusesWhereNoWindowCanOpen_data();
    void refusesWhereNoWindowCanOpen();
    void windowsCarryTheMenuEntrysNameAndIcon_data();
    void windowsCarryTheMenuEntrysNameAndIcon();
    void startsWithNoImageFormatPlugin();
    void smallScreenShowsTheWholeDesign();
    void unusableScalesAreIgnored();
    void dpiThatScalesTheScreenToNothingIsDropped_data();
    void dpiThatScalesTheScreenToNothingIsDropped();
    void lostDisplayEndsWithTheProgramsLine_data();
    void lostDisplayEndsWithTheProgramsLine();
};

// An X server of another mount namespace shows only its abstract socket here.
void StartupTest::unusedDisplayPassesOverAnAbstractSocket() {
    const QString unused = UnusedDisplay();
    QVERIFY(!unused.isEmpty());
    const QByteArray name = "/tmp/.X11-unix/X" + unused.mid(1).toLatin1();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size())); // sun_path[0] = 0: abstract
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(socket >= 0);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    const bool bound =
        bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(socket, 1) == 0;
    const QString taken = UnusedDisplay();
    close(socket);
    QVERIFY(bound);
    QVERIFY(!taken.isEmpty());
    QVERIFY2(taken != unused, qPrintable(unused + " was taken as free while its abstract socket was bound"));
}

void StartupTest::refusesWhereNoWindowCanOpen_data() {
    // NAME=value; "DISPLAY=server" is the X server started here, "NAME=" leaves NAME unset
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("server"); // the X server's screen, or none
    QTest::addColumn<QString>("reason"); // the Russian line

    const QString noWindowSystem = QString::fromUtf8(TrainerIdentity.noWindowSystem);
    const QString platformFails = QString::fromUtf8(TrainerIdentity.platformFails);
    const QString nobody = UnusedDisplay();
    QVERIFY(!nobody.isEmpty());
    QTest::newRow("no display at all") << QStringList{} << QString() << noWindowSystem;
    QTest::newRow("DISPLAY naming no server")
        << QStringList{"DISPLAY=" + nobody} << QString() << noWindowSystem;
    QTest::newRow("WAYLAND_DISPLAY naming no compositor, no X")
        << QStringList{"WAYLAND_DISPLAY=wayland-7"} << QString() << noWindowSystem;
    QTest::newRow("both naming nothing")
        << QStringList{"WAYLAND_DISPLAY=wayland-7", "DISPLAY=" + nobody} << QString() << noWindowSystem;
    QTest::newRow("a Wayland session without a compositor")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-7"} << QString()
        << noWindowSystem;
    // libwayland then writes its own complaint, which must not come before the trainer's line.
    QTest::newRow("WAYLAND_DISPLAY without a runtime folder, no X")
        << QStringList{"XDG_RUNTIME_DIR=", "WAYLAND_DISPLAY=wayland-7"} << QString() << noWindowSystem;
    QTest::newRow("QT_QPA_PLATFORM=wayland without a runtime folder")
        << QStringList{"XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM=wayland"} << QString() << platformFails;
    QTest::newRow("QT_QPA_PLATFORM naming no plugin")
        << QStringList{"QT_QPA_PLATFORM=nosuch"} << QString() << platformFails;
    QTest::newRow("QT_QPA_PLATFORM=xcb without X")
        << QStringList{"QT_QPA_PLATFORM=xcb"} << QString() << platformFails;
    QTest::newRow("QT_QPA_PLATFORM=wayland without a compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-7"} << QString() << platformFails;
    // The plugin starts and finds no screen: no word of bits of colour.
    if (!QFileInfo::exists("/dev/fb0")) {
        QTest::newRow("QT_QPA_PLATFORM=linuxfb without a framebuffer")
            << QStringList{"QT_QPA_PLATFORM=linuxfb"} << QString()
            << QString::fromUtf8(TrainerIdentity.noScreen);
    }
#ifdef XVFB_PROGRAM
    QTest::newRow("an X screen of 8 bits") << QStringList{"DISPLAY=server"} << QString("1280x1024x8")
                                           << QString::fromUtf8(TrainerIdentity.tooFewColours);
#endif
}

void StartupTest::refusesWhereNoWindowCanOpen() {
    QFETCH(QStringList, variables);
    QFETCH(QString, server);
    QFETCH(QString, reason);

    QProcess xServer;
    QString display;
    if (!server.isEmpty()) {
        display = StartServer(xServer, server);
        QVERIFY2(!display.isEmpty(), "the X server did not start");
    }
    // The runtime folder is empty, so no Wayland socket is found in it.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "QT_DEBUG_PLUGINS"}) {
        environment.remove(name);
    }
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    for (const QString& variable : variables) {
        const QString name = variable.section('=', 0, 0);
        const QString value = variable.section('=', 1);
        if (value.isEmpty()) {
            environment.remove(name);
        } else {
            environment.insert(name, value == "server" ? display : value);
        }
    }

    QProcess trainer;
    trainer.setProcessEnvironment(environment);
    trainer.start(TRAINER_BINARY, {});
    QVERIFY(trainer.waitForStarted(10000));
    if (!trainer.waitForFinished(60000)) {
        trainer.kill();
        trainer.waitForFinished();
        QFAIL("the trainer did not end: it opened a window, or hangs");
    }
    const QByteArray out = trainer.readAllStandardOutput();
    const QByteArray err = trainer.readAllStandardError();
    QVERIFY2(trainer.exitStatus() == QProcess::NormalExit, "the trainer crashed");
    QCOMPARE(trainer.exitCode(), 1);
    QVERIFY(out.isEmpty());

    auto decode = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decode(err);
    QVERIFY2(!decode.hasError(), "standard error is not UTF-8");
    QStringList lines = text.split('\n');
    QCOMPARE(lines.takeLast(), QString()); // ends with a newline
    QVERIFY2(lines.size() == 1 || lines.size() == 2, qPrintable(text));
    QCOMPARE(lines[0], reason);
    if (lines.size() == 2) {
        QVERIFY2(!HasCyrillic(lines[1]) && lines[1].startsWith("equation-trainer: "), qPrintable(lines[1]));
        QVERIFY2(!lines[1].contains("bits of colour") ||
                     reason == QString::fromUtf8(TrainerIdentity.tooFewColours),
                 qPrintable(lines[1]));
    }
    if (xServer.state() == QProcess::Running) {
        xServer.terminate();
        xServer.waitForFinished(5000);
    }
}

void StartupTest::windowsCarryTheMenuEntrysNameAndIcon_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("title"); // of the one window on screen
    QTest::addColumn<bool>("dialog");

    QTest::newRow("main window") << QStringList{} << QString("Решение линейных уравнений") << false;
    // It comes up before the main window and is the only window on screen then.
    QTest::newRow("help box") << QStringList{"/?"} << QString("Параметры командной строки") << true;
}

void StartupTest::windowsCarryTheMenuEntrysNameAndIcon() {
#ifndef XPROP_PROGRAM
    QSKIP("needs the real-window tests (TRAINER_REALWINDOW_TESTS)");
#else
    QFETCH(QStringList, arguments);
    QFETCH(QString, title);
    QFETCH(bool, dialog);

    const QSettings entry(DESKTOP_FILE, QSettings::IniFormat);
    const QString wmClass = entry.value("Desktop Entry/StartupWMClass").toString();
    QVERIFY2(!wmClass.isEmpty(), "the menu entry names no StartupWMClass");
    QImage drawn(ICON_48);
    QVERIFY(!drawn.isNull());
    drawn = drawn.convertToFormat(QImage::Format_ARGB32);

    QProcess xServer;
    const QString display = StartServer(xServer, "1280x1024x24");
    QVERIFY2(!display.isEmpty(), "the X server did not start");
    QProcess trainer;
    StartOnDisplay(trainer, display, arguments);
    QVERIFY(trainer.waitForStarted(10000));

    // Panels find the program's windows by their class, as the menu entry names it.
    QStringList windows;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     windows = Run(XDOTOOL_PROGRAM,
                                   {"search", "--onlyvisible", "--class", "^" + wmClass + "$"}, display)
                                   .split('\n', Qt::SkipEmptyParts);
                     return !windows.isEmpty();
                 },
                 20000),
             qPrintable("no window of the class " + wmClass));
    QCOMPARE(windows.size(), 1);
    const QString window = windows[0];
    QCOMPARE(Run(XDOTOOL_PROGRAM, {"getwindowname", window}, display).trimmed(), title);

    const QString properties =
        Run(XPROP_PROGRAM, {"-id", window, "-notype", "WM_CLASS", "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE"},
            display);
    const QRegularExpressionMatch classes =
        QRegularExpression("WM_CLASS = \"([^\"]*)\", \"([^\"]*)\"").match(properties);
    QVERIFY2(classes.hasMatch(), qPrintable(properties));
    QCOMPARE(classes.captured(2), wmClass);
    // A box belongs to the program's main window: a dialog with no task of its own.
    QCOMPARE(properties.contains("WM_TRANSIENT_FOR: window id"), dialog);
    QCOMPARE(properties.contains("_NET_WM_WINDOW_TYPE_DIALOG"), dialog);

    // The green leaf, exactly as drawn for the menu, not a generic picture the window manager makes.
    const QImage shown = WindowIcon(window, display, 48);
    QVERIFY2(!shown.isNull(), "no 48 x 48 _NET_WM_ICON");
    QVERIFY(LargestDifference(shown, drawn) <= 2);

    trainer.kill();
    trainer.waitForFinished(5000);
    xServer.terminate();
    xServer.waitForFinished(5000);
#endif
}

// Qt reads the icon's PNG and the glyphs' BMP itself and the pictures' JPEG goes to libjpeg: no
// image-format plugin needs loading before the first window, as none does for a bare Qt window.
void StartupTest::startsWithNoImageFormatPlugin() {
#ifndef XPROP_PROGRAM
    QSKIP("needs the real-window tests (TRAINER_REALWINDOW_TESTS)");
#else
    QProcess xServer;
    const QString display = StartServer(xServer, "1280x1024x24");
    QVERIFY2(!display.isEmpty(), "the X server did not start");
    QProcess trainer;
    StartOnDisplay(trainer, display, {});
    QVERIFY(trainer.waitForStarted(10000));
    QVERIFY2(QTest::qWaitFor([&] { return !TrainerWindow(display).isEmpty(); }, 20000), "no window");

    QFile maps(QString("/proc/%1/maps").arg(trainer.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString mapped = QString::fromUtf8(maps.readAll());
    QVERIFY(mapped.contains("libQt6Gui")); // the table is the trainer's
    const QRegularExpressionMatch plugin = QRegularExpression("\\S*/imageformats/\\S*").match(mapped);
    QVERIFY2(!plugin.hasMatch(), qPrintable(plugin.captured()));

    trainer.kill();
    trainer.waitForFinished(5000);
    xServer.terminate();
    xServer.waitForFinished(5000);
#endif
}

// On an 800 x 600 X screen the window covers the screen with the status bar at the bottom and the
// first card in the work region. It shows the whole design scaled down: the command panel clear of
// the work region, and a click where «Настройка» is drawn opens the dialog, centred.
void StartupTest::smallScreenShowsTheWholeDesign() {
#ifndef XPROP_PROGRAM
    QSKIP("needs the real-window tests (TRAINER_REALWINDOW_TESTS)");
#else
    QProcess xServer;
    const QString display = StartServer(xServer, "800x600x24");
    QVERIFY2(!display.isEmpty(), "the X server did not start");
    QProcess trainer;
    StartOnDisplay(trainer, display, {});
    QVERIFY(trainer.waitForStarted(10000));

    // Design pixels to the screen's: the design's 1077 across fill the 800.
    const double s = 800.0 / 1077;
    auto at = [s](int x, int y) {
        return QPoint(qRound(x * s), qRound(y * s));
    };
    auto shot = [&display] {
        const QByteArray ppm = [&] {
            QProcess grab;
            grab.start(IMPORT_PROGRAM, {"-window", "root", "-display", display, "-depth", "8", "ppm:-"});
            grab.waitForFinished(10000);
            return grab.readAllStandardOutput();
        }();
        return QImage::fromData(ppm, "PPM");
    };
    auto colour = [](const QImage& image, QPoint point) {
        return image.pixel(point) & 0xFFFFFF;
    };
    QImage screen;
    static_cast<void>(QTest::qWaitFor( // the colours below tell what is missing
        [&] {
            screen = shot();
            return !screen.isNull() && colour(screen, QPoint(400, 595)) == 0xDDDD80;
        },
        20000));
    QVERIFY2(!screen.isNull(), "no picture of the screen");
    QCOMPARE(colour(screen, QPoint(400, 595)), 0xDDDD80u);       // the status bar, at the very bottom
    QCOMPARE(colour(screen, at(72 + 600, 140 + 70)), 0xFFFFFFu); // the first card's ground
    QCOMPARE(colour(screen, at(950, 600)), 0xEEFFCCu);           // the command panel's ground below the exit
    QCOMPARE(colour(screen, at(790, 400)), 0x669944u);           // the scroll column, left of the panel

    const QPoint settings = at(884 + 25 + 84, 73 + 168 + 64);
    Run(XDOTOOL_PROGRAM,
        {"mousemove", QString::number(settings.x()), QString::number(settings.y()), "click", "1"}, display);
    // The dialog's ground right of its range box, the dialog centred on the 1077 x 808 design.
    const QPoint dialog = at((1077 - 259) / 2 + 150, (808 - 236) / 2 + 170);
    static_cast<void>(QTest::qWaitFor( // the colours below tell what is missing
        [&] {
            screen = shot();
            return !screen.isNull() && colour(screen, dialog) == 0xDDDD80;
        },
        10000));
    QCOMPARE(colour(screen, dialog), 0xDDDD80u);

    trainer.kill();
    trainer.waitForFinished(5000);
    xServer.terminate();
    xServer.waitForFinished(5000);
#endif
}

// A scale Qt can read but no screen has left the window unshown (0, -1, nan, inf) or overflowed its
// geometry (1e-300, a finding of the sanitizers): each is ignored, and the trainer runs on. On a real
// X server its window then covers the screen, as without the scale. Without one, offscreen, where
// nothing tells when the window is up, it must still run a while after its start.
void StartupTest::unusableScalesAreIgnored() {
    const QList<std::pair<const char*, QString>> scales = {
        {"QT_SCALE_FACTOR", "0"},
        {"QT_SCALE_FACTOR", "-1"},
        {"QT_SCALE_FACTOR", "nan"},
        {"QT_SCALE_FACTOR", "inf"},
        {"QT_SCALE_FACTOR", "1e-300"},
        {"QT_SCALE_FACTOR", "1e300"},
        {"QT_SCALE_FACTOR", "garbage"},
        {"QT_SCREEN_SCALE_FACTORS", "1e-300"},
        {"QT_SCREEN_SCALE_FACTORS", "0;nan"},
        {"QT_SCREEN_SCALE_FACTORS", "1e-300;2"},
    };
    const auto environmentWith = [](const char* name, const QString& value) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* other :
             {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
            environment.remove(other);
        }
        environment.insert(name, value);
        return environment;
    };
#ifndef XPROP_PROGRAM
    std::vector<std::unique_ptr<QProcess>> trainers;
    for (const auto& [name, value] : scales) {
        auto& trainer = trainers.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment environment = environmentWith(name, value);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        trainer->setProcessEnvironment(environment);
        trainer->start(TRAINER_BINARY, {});
    }
    // It shows its window within a second, under the sanitizers too; one that ends is caught at once.
    QDeadlineTimer deadline(4000);
    for (const auto& trainer : trainers) {
        trainer->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
    for (qsizetype i = 0; i < scales.size(); ++i) {
        QProcess& trainer = *trainers[size_t(i)];
        const QString row = QString("%1=%2").arg(scales[i].first, scales[i].second);
        const bool running = trainer.state() == QProcess::Running;
        trainer.kill();
        trainer.waitForFinished(5000);
        const QString err = QString::fromUtf8(trainer.readAllStandardError());
        QVERIFY2(running, qPrintable(row + " ended the trainer: " + err));
        QVERIFY2(!err.contains("runtime error"), qPrintable(row + ": " + err));
    }
#else
    QProcess xServer;
    const QString display = StartServer(xServer, "1280x1024x24");
    QVERIFY2(!display.isEmpty(), "the X server did not start");
    for (const auto& [name, value] : scales) {
        QProcess trainer;
        QProcessEnvironment environment = environmentWith(name, value);
        environment.insert("DISPLAY", display);
        trainer.setProcessEnvironment(environment);
        trainer.start(TRAINER_BINARY, {});
        QString geometry;
        static_cast<void>(QTest::qWaitFor( // the geometry below tells what is missing
            [&] {
                const QString window = TrainerWindow(display);
                geometry = window.isEmpty() ? QString()
                                            : Run(XDOTOOL_PROGRAM, {"getwindowgeometry", window}, display);
                return geometry.contains("Geometry: 1280x1024") || trainer.state() == QProcess::NotRunning;
            },
            20000));
        trainer.kill();
        trainer.waitForFinished(5000);
        const QString row = QString("%1=%2").arg(name, value);
        const QString err = QString::fromUtf8(trainer.readAllStandardError());
        QVERIFY2(geometry.contains("Geometry: 1280x1024"),
                 qPrintable(row + ": " + (geometry.isEmpty() ? "no window; " + err : geometry)));
        QVERIFY2(!err.contains("runtime error"), qPrintable(row + ": " + err));
    }
    xServer.terminate();
    xServer.waitForFinished(5000);
#endif
}

void StartupTest::dpiThatScalesTheScreenToNothingIsDropped_data() {
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("96") << "96" << false;
    QTest::newRow("the largest that leaves a pixel") << "98304" << false;
    QTest::newRow("one past it: a pixel taller than the screen") << "100000" << true;
    QTest::newRow("a million") << "1000000" << true;
    QTest::newRow("the largest int") << "2147483647" << true;
}

// The desktop's DPI (Xft.dpi) scales Qt's screen: one that scales it to nothing, or to a pixel
// larger than the screen, is dropped as a scale no screen has, and the trainer starts at 96, says
// so in both languages, and covers the screen. Up to the largest that leaves a pixel within the
// screen, the desktop's DPI stands and nothing is said.
void StartupTest::dpiThatScalesTheScreenToNothingIsDropped() {
#if !defined(XPROP_PROGRAM) || !defined(XRDB_PROGRAM)
    QSKIP("needs Xvfb, xdotool and xrdb");
#else
    QFETCH(QString, dpi);
    QFETCH(bool, dropped);
    QProcess xServer;
    const QString display = StartServer(xServer, "1280x1024x24");
    QVERIFY2(!display.isEmpty(), "the X server did not start");
    QProcess xrdb;
    QProcessEnvironment xrdbEnvironment = QProcessEnvironment::systemEnvironment();
    xrdbEnvironment.insert("DISPLAY", display);
    xrdb.setProcessEnvironment(xrdbEnvironment);
    xrdb.start(XRDB_PROGRAM, {"-load", "-"});
    xrdb.write(QString("Xft.dpi: %1\n").arg(dpi).toLatin1());
    xrdb.closeWriteChannel();
    QVERIFY(xrdb.waitForFinished(10000) && xrdb.exitCode() == 0);
    QProcess trainer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                             "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING"}) {
        environment.remove(name);
    }
    environment.insert("DISPLAY", display);
    trainer.setProcessEnvironment(environment);
    trainer.start(TRAINER_BINARY, {});
    QString geometry;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            const QString window = TrainerWindow(display);
            geometry =
                window.isEmpty() ? QString() : Run(XDOTOOL_PROGRAM, {"getwindowgeometry", window}, display);
            return !geometry.isEmpty() || trainer.state() == QProcess::NotRunning;
        },
        20000));
    const bool running = trainer.state() == QProcess::Running;
    trainer.kill();
    trainer.waitForFinished(5000);
    xServer.terminate();
    xServer.waitForFinished(5000);
    const QString err = QString::fromUtf8(trainer.readAllStandardError());
    QVERIFY2(running && !geometry.isEmpty(), qPrintable("no window; " + err));
    QCOMPARE(err.contains(QString::fromUtf8(TrainerIdentity.unusableDpi)), dropped);
    QCOMPARE(
        err.contains("equation-trainer: the desktop's DPI of " + dpi + " would scale the screen to nothing"),
        dropped);
    const QRegularExpressionMatch size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geometry);
    QVERIFY2(size.hasMatch(), qPrintable(geometry));
    if (dropped) {
        QVERIFY2(geometry.contains("Geometry: 1280x1024"), qPrintable(geometry));
    } else {
        QVERIFY2(size.captured(1).toInt() <= 1280 && size.captured(2).toInt() <= 1024, qPrintable(geometry));
    }
#endif
}

void StartupTest::lostDisplayEndsWithTheProgramsLine_data() {
    QTest::addColumn<QString>("server"); // killed under the trainer's open window

    QTest::newRow("X server") << "Xvfb";
    QTest::newRow("Wayland compositor") << "weston";
}

// The X server or the compositor killed while the window is open: the trainer ends with 1, its own
// Russian line first and Qt's English reason after it, and no crash.
void StartupTest::lostDisplayEndsWithTheProgramsLine() {
#ifndef XPROP_PROGRAM
    QSKIP("needs the real-window tests (TRAINER_REALWINDOW_TESTS)");
#else
    QFETCH(QString, server);
    QProcess display;
    QProcess trainer;
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"}) {
        environment.remove(name);
    }
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    if (server == "Xvfb") {
        const QString number = StartServer(display, "1280x1024x24");
        QVERIFY2(!number.isEmpty(), "the X server did not start");
        environment.insert("DISPLAY", number);
    } else {
        // The headless backend: a compositor of its own, with no X server under it.
        display.setProcessEnvironment(environment);
        display.setStandardOutputFile(QProcess::nullDevice());
        display.setStandardErrorFile(QProcess::nullDevice());
        display.start(WESTON_PROGRAM, {"--backend=headless-backend.so", "--socket=wayland-trainer",
                                       "--width=1280", "--height=1024", "--idle-time=0"});
        QVERIFY(display.waitForStarted(10000));
        QVERIFY2(
            QTest::qWaitFor([&] { return QFileInfo::exists(runtime.filePath("wayland-trainer")); }, 20000),
            "weston made no socket");
        environment.insert("WAYLAND_DISPLAY", "wayland-trainer");
        environment.insert("QT_QPA_PLATFORM", "wayland");
        // libwayland then writes every request the trainer makes on standard error, each line
        // beginning with its time stamp in brackets.
        environment.insert("WAYLAND_DEBUG", "client");
    }
    trainer.setProcessEnvironment(environment);
    trainer.start(TRAINER_BINARY, {});
    QVERIFY(trainer.waitForStarted(10000));
    // Its window is open: on X11 once the server shows it, on Wayland once the trainer gives a surface
    // a buffer, which it does first for its window.
    QByteArray err;
    const QRegularExpression attach(R"(\.attach\(wl_buffer[@#][0-9]+)"); // libwayland 1.23 writes "#"
    const auto windowOpen = [&] {
        if (server == "Xvfb") {
            return !TrainerWindow(environment.value("DISPLAY")).isEmpty();
        }
        err += trainer.readAllStandardError();
        return QString::fromUtf8(err).contains(attach);
    };
    static_cast<void>(
        QTest::qWaitFor([&] { return windowOpen() || trainer.state() != QProcess::Running; }, 20000));
    err += trainer.readAllStandardError();
    QVERIFY2(trainer.state() == QProcess::Running, err.constData());
    QVERIFY2(windowOpen(), "the trainer showed no window");
    display.kill();
    display.waitForFinished(5000);
    if (!trainer.waitForFinished(20000)) {
        trainer.kill();
        trainer.waitForFinished();
        QFAIL("the trainer went on without its display");
    }
    QVERIFY2(trainer.exitStatus() == QProcess::NormalExit, "the trainer crashed");
    QCOMPARE(trainer.exitCode(), 1);
    err += trainer.readAllStandardError();
    QStringList lines = QString::fromUtf8(err).split('\n');
    lines.removeIf([](const QString& line) { return line.startsWith('['); }); // libwayland's requests
    QCOMPARE(lines.takeLast(), QString());                                    // ends with a newline
    QVERIFY(lines.size() >= 2);
    // Qt's and its libraries' talk from before may come first; the end is the program's.
    QCOMPARE(lines[lines.size() - 2], QString::fromUtf8(TrainerIdentity.displayLost));
    QVERIFY2(lines.back().startsWith("equation-trainer: ") && !HasCyrillic(lines.back()),
             qPrintable(lines.back()));
    for (const QString& line : lines.mid(0, lines.size() - 2)) {
        QVERIFY2(!HasCyrillic(line), qPrintable(line)); // said once
    }
#endif
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
