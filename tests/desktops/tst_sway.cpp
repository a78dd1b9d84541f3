// The built trainer on sway with two headless outputs, the focus on the second: the trainer asks for
// full screen through Qt, which names the output of the window's screen, Qt's primary one (the
// first), so sway shows it full screen there and not on the focused output. sway refuses to run as root and
// is not among the test packages: where it is missing, or the test runs as root, the test skips, saying so.
// With grim installed, the output is looked at too.

#include "tests/Pixels.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The outputs lie side by side and differ in size: the first covers x 0 to 1279, the second x 1280
// to 3199. So a window's width and x both tell which output it fills.
const char* swayConfig = R"(output HEADLESS-1 resolution 1280x1024 position 0 0
output HEADLESS-2 resolution 1920x1080 position 1280 0
)";

// The trainer's window in sway's tree: the output it is on, whether it is full screen, its rectangle.
struct Placed {
    QString output;
    bool fullscreen = false;
    QRect rect;
};

// Searches depth first and hands the name of the enclosing output down the recursion. found is
// written only on a match, so a failed search leaves the caller's earlier value in place.
bool FindTrainer(const QJsonObject& node, const QString& output, Placed& found) {
    const QString on = node["type"].toString() == "output" ? node["name"].toString() : output;
    if (node["app_id"].toString() == "io.github.equation_trainer") {
        const QJsonObject rect = node["rect"].toObject();
        // sway reports the full screen mode as a number, so any value but 0 counts as full screen.
        found = {on, node["fullscreen_mode"].toInt() != 0,
                 QRect(rect["x"].toInt(), rect["y"].toInt(), rect["width"].toInt(), rect["height"].toInt())};
        return true;
    }
    // sway lists floating windows apart from tiled ones, so both arrays are searched. A missing
    // array reads as empty, which ends the recursion at a leaf.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node[children].toArray()) {
            if (FindTrainer(child.toObject(), on, found)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class SwayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullScreenOnThePrimaryOutput();

private:
    QProcess* Start(const QString& program, const QStringList& arguments, const QString& log);
    bool Sway(const QStringList& arguments, QByteArray* output = nullptr);

    // Declared before children, so it is destroyed after them: the directory outlives the
    // processes that log into it.
    QTemporaryDir home;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> children;
};

// Returns null if the program is not running within 5 s. The pointer is borrowed: children keeps
// the process, even one that failed to start.
QProcess* SwayTest::Start(const QString& program, const QStringList& arguments, const QString& log) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setStandardOutputFile(home.filePath(log));
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec, so only plain system calls belong here. The child
    // leads its own process group, which lets cleanupTestCase signal its descendants too, and the
    // kernel kills it if the test dies first.
    process->setChildProcessModifier([] {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process->start(program, arguments);
    children.push_back(std::move(process));
    return children.back()->waitForStarted(5000) ? children.back().get() : nullptr;
}

// False on a timeout, a failed start or a nonzero exit code. On a timeout or failed start, output
// stays untouched.
bool SwayTest::Sway(const QStringList& arguments, QByteArray* output) {
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(environment);
    swaymsg.start(SWAYMSG_PROGRAM, arguments);
    if (!swaymsg.waitForFinished(5000)) {
        swaymsg.kill();
        swaymsg.waitForFinished(1000);
        return false;
    }
    if (output) {
        *output = swaymsg.readAllStandardOutput();
    }
    return swaymsg.exitCode() == 0;
}

void SwayTest::initTestCase() {
    if (QString(SWAY_PROGRAM).isEmpty() || QString(SWAYMSG_PROGRAM).isEmpty()) {
        QSKIP("sway is not installed (apt install sway to run this test)");
    }
    if (geteuid() == 0) {
        QSKIP("sway refuses to run as root: run this test as a user");
    }
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath("runtime"));
    QVERIFY(QFile::setPermissions(home.filePath("runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile config(home.filePath("sway.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly) && config.write(swayConfig) > 0);
    // Closing flushes the buffered text, so sway reads a complete file.
    config.close();
    // The environment starts empty, so of the caller's variables only these two get through; the
    // display of a running desktop session does not.
    for (const char* kept : {"PATH", "LANG"}) {
        if (qEnvironmentVariableIsSet(kept)) {
            environment.insert(kept, qEnvironmentVariable(kept));
        }
    }
    environment.insert("HOME", home.path());
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    environment.insert("WLR_BACKENDS", "headless");
    environment.insert("WLR_HEADLESS_OUTPUTS", "2");
    environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    // Pixman renders in software, so no GPU is needed.
    environment.insert("WLR_RENDERER", "pixman");
    QVERIFY2(Start(SWAY_PROGRAM, {"-c", config.fileName()}, "sway.log"), "sway did not start");

    // Up once its Wayland socket and its IPC socket are there.
    QElapsedTimer clock;
    clock.start();
    QDir runtime(home.filePath("runtime"));
    QString wayland;
    QString ipc;
    while ((wayland.isEmpty() || ipc.isEmpty()) && clock.elapsed() < 20000) {
        // Sockets are listed only with QDir::System. The single-character wildcard leaves out the
        // lock file beside the socket, such as wayland-1.lock.
        const QStringList waylandSockets = runtime.entryList({"wayland-?"}, QDir::System);
        const QStringList ipcSockets = runtime.entryList({"sway-ipc.*"}, QDir::System);
        wayland = waylandSockets.value(0);
        // SWAYSOCK needs the full path, while a bare WAYLAND_DISPLAY name is looked up in
        // XDG_RUNTIME_DIR.
        ipc = ipcSockets.isEmpty() ? QString() : runtime.filePath(ipcSockets[0]);
        QThread::msleep(100);
    }
    QVERIFY2(!wayland.isEmpty() && !ipc.isEmpty(), "sway opened no Wayland or IPC socket in 20 s");
    environment.insert("WAYLAND_DISPLAY", wayland);
    environment.insert("SWAYSOCK", ipc);
    QByteArray outputs;
    QVERIFY(Sway({"-t", "get_outputs"}, &outputs));
    QCOMPARE(QJsonDocument::fromJson(outputs).array().size(), 2);
    // With the focus on the first output, the test would pass even if the trainer merely followed
    // the focus.
    QVERIFY2(Sway({"focus", "output", "HEADLESS-2"}), "swaymsg could not focus the second output");
}

void SwayTest::cleanupTestCase() {
    // Last started, first stopped: the trainer goes before the sway it is connected to.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const qint64 group = (*child)->processId();
        // A process that has ended has id 0, and kill with 0 would signal the test's own group.
        if (group > 0) {
            ::kill(static_cast<pid_t>(-group), SIGTERM);
        }
        if (!(*child)->waitForFinished(3000)) {
            (*child)->kill();
            (*child)->waitForFinished(3000);
        }
    }
}

void SwayTest::fullScreenOnThePrimaryOutput() {
    QProcessEnvironment trainer = environment;
    trainer.insert("QT_QPA_PLATFORM", "wayland");
    // Start reads the member, so the trainer's variables are swapped in for this one call. They
    // are swapped back before the check below, which returns on failure.
    std::swap(environment, trainer);
    QProcess* started = Start(TRAINER_BINARY, {}, "trainer.log");
    std::swap(environment, trainer);
    QVERIFY2(started, "the trainer did not start");

    Placed placed;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QByteArray tree;
        const bool found = Sway({"-t", "get_tree"}, &tree) &&
                           FindTrainer(QJsonDocument::fromJson(tree).object(), {}, placed);
        // Full screen may be reported before the resize, hence the wait for the width. On the
        // second output the width would be 1920: the loop would run its 20 s and the comparisons
        // below would report it.
        if ((found && placed.fullscreen && placed.rect.width() == 1280) || clock.elapsed() > 20000) {
            break;
        }
        QThread::msleep(100);
    }
    QCOMPARE(placed.output, QString("HEADLESS-1"));
    QVERIFY2(placed.fullscreen, "the trainer is not full screen");
    QCOMPARE(placed.rect, QRect(0, 0, 1280, 1024));

    if (QString(GRIM_PROGRAM).isEmpty()) {
        qInfo("grim is not installed: the output is not looked at");
        return;
    }
    // Drawn over the whole output: the header's ground along the top, the status bar along the bottom.
    QImage shot;
    // The window can have its final size before its content is drawn, so shots are repeated until
    // the bottom row, y 1023, has all 1280 pixels in the status bar's colour. After 10 s the last
    // shot goes to the comparisons below, which show the counts.
    for (clock.restart(); clock.elapsed() < 10000; QThread::msleep(200)) {
        QProcess grim;
        grim.setProcessEnvironment(environment);
        grim.start(GRIM_PROGRAM, {"-o", "HEADLESS-1", "-t", "ppm", "-"});
        QVERIFY(grim.waitForFinished(10000));
        shot = QImage::fromData(grim.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
        if (shot.size() == QSize(1280, 1024) &&
            pixels::CountNear(shot, QRect(0, 1023, 1280, 1), 0xDDDD80, 2) == 1280) {
            break;
        }
    }
    QCOMPARE(shot.size(), QSize(1280, 1024));
    QCOMPARE(pixels::CountNear(shot, QRect(0, 1023, 1280, 1), 0xDDDD80, 2), 1280);
    QCOMPARE(pixels::CountNear(shot, QRect(0, 0, 600, 1), 0xEEFFCC, 2), 600);
}

// The test needs no display of its own, as it only starts processes and reads images.
QTEST_GUILESS_MAIN(SwayTest)
#include "tst_sway.moc"
