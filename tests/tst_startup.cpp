// The built trainer started as a script or a desktop starts it, where no window can open: it must say
// why in one Russian line (and at most one English line after it) and end with exit code 1, never
// abort with a core dump. With TRAINER_REALWINDOW_TESTS an X server of 8 bits is tried as well.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A display number no X server answers on: neither its socket nor its lock file exists.
QString UnusedDisplay() {
    for (int number = 150; number < 400; ++number) {
        if (!QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number))) {
            return QString(":%1").arg(number);
        }
    }
    return QString();
}

// Starts an X server on the first free display number; empty when it could not.
QString StartServer(QProcess& server, const QString& screen) {
#ifdef XVFB_PROGRAM
    server.setProgram(XVFB_PROGRAM);
    server.setArguments({"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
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
    void refusesWhereNoWindowCanOpen_data();
    void refusesWhereNoWindowCanOpen();
};

void StartupTest::refusesWhereNoWindowCanOpen_data() {
    QTest::addColumn<QStringList>("variables"); // NAME=value; "DISPLAY=server" is the X server started here
    QTest::addColumn<QString>("server");        // the X server's screen, or none

    const QString nobody = UnusedDisplay();
    QVERIFY(!nobody.isEmpty());
    QTest::newRow("no display at all") << QStringList{} << QString();
    QTest::newRow("DISPLAY naming no server") << QStringList{"DISPLAY=" + nobody} << QString();
    QTest::newRow("WAYLAND_DISPLAY naming no compositor, no X")
        << QStringList{"WAYLAND_DISPLAY=wayland-7"} << QString();
    QTest::newRow("both naming nothing")
        << QStringList{"WAYLAND_DISPLAY=wayland-7", "DISPLAY=" + nobody} << QString();
    QTest::newRow("a Wayland session without a compositor")
        << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-7"} << QString();
    QTest::newRow("QT_QPA_PLATFORM naming no plugin") << QStringList{"QT_QPA_PLATFORM=nosuch"} << QString();
    QTest::newRow("QT_QPA_PLATFORM=xcb without X") << QStringList{"QT_QPA_PLATFORM=xcb"} << QString();
    QTest::newRow("QT_QPA_PLATFORM=wayland without a compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-7"} << QString();
#ifdef XVFB_PROGRAM
    QTest::newRow("an X screen of 8 bits") << QStringList{"DISPLAY=server"} << QString("1280x1024x8");
#endif
}

void StartupTest::refusesWhereNoWindowCanOpen() {
    QFETCH(QStringList, variables);
    QFETCH(QString, server);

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
        environment.insert(name, value == "server" ? display : value);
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
    QVERIFY2(HasCyrillic(lines[0]), qPrintable(lines[0]));
    if (lines.size() == 2) {
        QVERIFY2(!HasCyrillic(lines[1]) && lines[1].startsWith("equation-trainer: "), qPrintable(lines[1]));
    }
    if (xServer.state() == QProcess::Running) {
        xServer.terminate();
        xServer.waitForFinished(5000);
    }
}

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
