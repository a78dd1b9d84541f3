// The built trainer on a real X server, as a pupil meets it: Xvfb is the screen, xdotool types the
// answers and clicks the buttons, ImageMagick's import takes the screenshots. Every check is a pixel
// probe at a place the layout puts something, on a screen of TRAINER_E2E_SCREEN (WIDTHxHEIGHT).
//
// The roots of the cards come from the program's own equation library: the trainer seeds its
// generator with the time in seconds when its window is shown, and every card draws its equation in
// order, so SeedRandomWith(seed) followed by the same Expressions gives the same roots. The test
// starts the trainer just after a second boundary and keeps the seeds t, t + 1 and t - 1 (t: the
// time at launch) as candidates. It answers the first card with the root the likeliest candidate
// predicts and drops every candidate whose root disagrees with the badge the trainer shows; it goes
// on with the next card until one candidate is left. Each later card is then answered as planned,
// right or wrong, and its badge must agree, which checks the replay on every card.
//
// The stages share one running trainer and run in order; a stage after a failed one is skipped.

#include "equation/Expression.h"
#include "tests/RealWindow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using namespace realwindow;

namespace {

struct Settings {
    int termsPerSide = 3;
    int range = 15;
};

// The roots of every equation drawn so far, as the trainer's generator draws them from this seed.
std::vector<int> Roots(unsigned seed, const std::vector<Settings>& draws) {
    SeedRandomWith(seed);
    std::vector<int> roots;
    for (const Settings& draw : draws) {
        roots.push_back(Expression(draw.termsPerSide, draw.range).GetAnswer());
    }
    return roots;
}

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void layout();
    void wholeTest();
    void settingsDialog();
    void newTestMidway();
    void exitByCross();

private:
    QProcessEnvironment Environment() const;
    void StartServer();
    void StartTrainer(const QStringList& arguments);
    QImage Shot();
    void WaitFor(QImage& shot, const std::function<bool(const QImage&)>& ready, const QString& what,
                 int timeoutMs = 5000);
    void Xdo(const QStringList& arguments);
    void Type(const QString& text);
    void Click(QPoint at);

    void BeginTest(int total, Settings settings);
    int Predicted(int card) const {
        return Roots(seeds.front(), draws)[static_cast<std::size_t>(testFirstDraw + card)];
    }
    void Answer(const QString& text, Verdict& verdict);
    void AnswerUntilSeedKnown();
    void AnswerAsPlanned(Verdict wanted);
    void CheckNewTestAtTop(const QImage& shot);
    bool BeginStage();
    void StagePassed() { sessionOk = true; }

    Screen screen;
    QString display;
    QTemporaryDir runtime;
    QProcess server;
    QProcess trainer;
    bool sessionOk = false;
    QImage lastShot;

    std::vector<Settings> draws; // every equation the trainer has drawn, in order
    std::vector<unsigned> seeds; // the candidates the badges have not ruled out, likeliest first
    unsigned launchSecond = 0;
    Settings testSettings; // the current test
    int testTotal = 0;
    int testFirstDraw = 0; // the draw of its first card
    int cardsCreated = 0;
    int answered = 0; // also the index of the active card
};

QProcessEnvironment RealWindowTest::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_SCALE_FACTOR");
    environment.remove("QT_SCREEN_SCALE_FACTORS");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", display);
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    return environment;
}

void RealWindowTest::StartServer() {
    CHECKED(StartDisplayServer(server, XVFB_PROGRAM,
                               {"-displayfd", "1", "-screen", "0",
                                QString("%1x%2x24").arg(screen.width).arg(screen.height), "-dpi", "96",
                                "-nolisten", "tcp"},
                               display));

    QProcess probe;
    probe.setProcessEnvironment(Environment());
    probe.start(XDOTOOL_PROGRAM, {"getdisplaygeometry"});
    QVERIFY(probe.waitForFinished(5000));
    QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(),
             QString("%1 %2").arg(screen.width).arg(screen.height));
}

void RealWindowTest::StartTrainer(const QStringList& arguments) {
    // Just after a second boundary, so that the seed is the launch second or, after a slow start,
    // the next one.
    using namespace std::chrono;
    const auto now = system_clock::now();
    std::this_thread::sleep_until(ceil<seconds>(now) + milliseconds(50));
    launchSecond = static_cast<unsigned>(std::time(nullptr));
    trainer.setProcessEnvironment(Environment());
    trainer.setProcessChannelMode(QProcess::MergedChannels);
    trainer.setWorkingDirectory(runtime.path());
    trainer.start(TRAINER_BINARY, arguments);
    QVERIFY2(trainer.waitForStarted(5000), "the trainer did not start");
    seeds = {launchSecond, launchSecond + 1, launchSecond - 1};
}

QImage RealWindowTest::Shot() {
    return Grab(display);
}

void RealWindowTest::WaitFor(QImage& shot, const std::function<bool(const QImage&)>& ready,
                             const QString& what, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        shot = Shot();
        if (!shot.isNull() && ready(shot)) {
            lastShot = shot;
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            break;
        }
        QThread::msleep(40);
    }
    lastShot = shot;
    QFAIL(qPrintable(QString("timed out after %1 ms waiting for %2").arg(timeoutMs).arg(what)));
}

void RealWindowTest::Xdo(const QStringList& arguments) {
    QProcess xdo;
    xdo.setProcessEnvironment(Environment());
    xdo.start(XDOTOOL_PROGRAM, arguments);
    QVERIFY2(xdo.waitForFinished(10000) && xdo.exitCode() == 0,
             qPrintable("xdotool " + arguments.join(' ') + " failed: " + xdo.readAllStandardError()));
}

void RealWindowTest::Type(const QString& text) {
    if (!text.isEmpty()) {
        CHECKED(Xdo({"type", "--delay", "15", "--", text}));
    }
    Xdo({"key", "Return"});
}

void RealWindowTest::Click(QPoint at) {
    Xdo({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// False when an earlier stage failed and left the trainer in a state this one cannot build on.
bool RealWindowTest::BeginStage() {
    const bool ready = sessionOk;
    sessionOk = false; // until the stage has passed
    return ready;
}

void RealWindowTest::BeginTest(int total, Settings settings) {
    testSettings = settings;
    testTotal = total;
    testFirstDraw = static_cast<int>(draws.size());
    cardsCreated = 1;
    answered = 0;
    draws.push_back(settings); // the first card draws its equation as the test starts
}

// Types the answer into the active card, presses Enter and reads the card's badge.
void RealWindowTest::Answer(const QString& text, Verdict& verdict) {
    const int card = answered;
    CHECKED(Type(text));
    ++answered;
    if (cardsCreated < testTotal) {
        draws.push_back(testSettings);
        ++cardsCreated;
    }
    const QPoint badge = screen.Card(card, cardsCreated) + QPoint(300, 50);
    QImage shot;
    CHECKED(WaitFor(
        shot, [&](const QImage& s) { return ReadBadge(s, badge) != Verdict::None; },
        QString("the badge of card %1 at (%2, %3)").arg(card).arg(badge.x()).arg(badge.y())));
    verdict = ReadBadge(shot, badge);
    QVERIFY2(verdict != Verdict::Unclear,
             qPrintable(QString("card %1's badge shows green and red ink").arg(card)));

    CHECKED(CheckAnsweredCard(shot, screen.Card(card, cardsCreated)));
    QVERIFY2(CountNear(shot, screen.RightCount(), statusInk, ink) > 20, "no right count after an answer");
    QVERIFY2(CountNear(shot, screen.WrongCount(), statusInk, ink) > 20, "no wrong count after an answer");
    if (card + 1 < cardsCreated) {
        CHECKED(CheckActiveCard(shot, screen.Card(card + 1, cardsCreated)));
        CHECKED(CheckSeparatorAbove(shot, screen.Card(card + 1, cardsCreated), true));
    }
}

void RealWindowTest::AnswerUntilSeedKnown() {
    while (seeds.size() > 1) {
        QVERIFY2(answered < testTotal, "the first test ended before the badges told the seed");
        const std::size_t draw = static_cast<std::size_t>(testFirstDraw + answered);
        const int guess = Roots(seeds.front(), draws)[draw];
        Verdict verdict = Verdict::None;
        CHECKED(Answer(QString::number(guess), verdict));
        const bool right = verdict == Verdict::Right;
        std::erase_if(seeds, [&](unsigned seed) { return (Roots(seed, draws)[draw] == guess) != right; });
        QVERIFY2(
            !seeds.empty(),
            qPrintable(QString("no seed of the launch second or its neighbours explains the %1 badge for "
                               "the answer %2")
                           .arg(Name(verdict))
                           .arg(guess)));
    }
}

void RealWindowTest::AnswerAsPlanned(Verdict wanted) {
    const int card = answered;
    const int root = Predicted(card);
    // Wrong answers alternate between a neighbour and the opposite sign; the root is never 0.
    const QString text = wanted == Verdict::Right ? QString::number(root)
                         : card % 2 == 0          ? QString::number(root + 1)
                                                  : QString::number(-root);
    Verdict verdict = Verdict::None;
    CHECKED(Answer(text, verdict));
    QVERIFY2(verdict == wanted,
             qPrintable(QString("card %1, root %2 by the replay, typed %3: the badge says %4")
                            .arg(card)
                            .arg(root)
                            .arg(text, Name(verdict))));
}

// A new test: one active card at the top of the work region, nothing below it, the results cleared.
void RealWindowTest::CheckNewTestAtTop(const QImage& shot) {
    const QPoint first = screen.Card(0, 1);
    CHECKED(CheckActiveCard(shot, first));
    const QPoint second = screen.Card(1, 1);
    VERIFY_PIXEL(shot, second + QPoint(600, 70), workGreen, exact, "no second card");
    VERIFY_PIXEL(shot, second + QPoint(350, 0), workGreen, exact, "no second card's frame");
    VERIFY_PIXEL(shot, second + QPoint(300 + 60, 50 + 16), workGreen, exact, "no second card's badge");
    CHECKED(CheckSeparatorAbove(shot, second, false));
    QCOMPARE(CountNear(shot, screen.RightCount(), statusInk, ink), 0);
    QCOMPARE(CountNear(shot, screen.WrongCount(), statusInk, ink), 0);
    QCOMPARE(CountNear(shot, screen.Mark(), statusInk, ink), 0);
}

void RealWindowTest::initTestCase() {
    const QString size = qEnvironmentVariable("TRAINER_E2E_SCREEN", "1280x1024");
    const QRegularExpressionMatch match = QRegularExpression("^(\\d+)x(\\d+)$").match(size);
    QVERIFY2(match.hasMatch(), "TRAINER_E2E_SCREEN must read WIDTHxHEIGHT");
    screen.width = match.captured(1).toInt();
    screen.height = match.captured(2).toInt();
    QVERIFY2(screen.width >= 1077 && screen.height >= 759, "the window is designed for 1077 x 759 and more");
    QVERIFY(runtime.isValid());

    CHECKED(StartServer());
    CHECKED(StartTrainer({"7", "3", "15"}));
    QElapsedTimer startUp;
    startUp.start();
    BeginTest(7, {3, 15});
    QImage shot;
    CHECKED(WaitFor(
        shot,
        [&](const QImage& s) {
            return Distance(PixelAt(s, screen.Card(0, 1) + QPoint(600, 70)), white) <= exact &&
                   Distance(PixelAt(s, screen.Card(0, 1) + QPoint(350, 0)), frameGreen) <= exact;
        },
        "the first card", 15000));
    qInfo("the first card is on screen %lld ms after the launch", static_cast<long long>(startUp.elapsed()));
    sessionOk = true;
}

void RealWindowTest::cleanupTestCase() {
    if (trainer.state() != QProcess::NotRunning) {
        trainer.kill();
        trainer.waitForFinished(3000);
    }
    const QByteArray output = trainer.readAll().trimmed();
    if (!output.isEmpty()) {
        qInfo("the trainer wrote: %s", output.constData());
    }
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(3000)) {
            server.kill();
            server.waitForFinished(3000);
        }
    }
}

// The screen a failed stage saw last, for whoever reads the failure.
void RealWindowTest::cleanup() {
    if (QTest::currentTestFailed() && !lastShot.isNull()) {
        const QString file = QString("realwindow-%1x%2-%3.png")
                                 .arg(screen.width)
                                 .arg(screen.height)
                                 .arg(QString::fromLatin1(QTest::currentTestFunction()));
        if (lastShot.save(file, "PNG")) {
            qInfo("the last screenshot is in %s", qPrintable(QFileInfo(file).absoluteFilePath()));
        }
    }
}

void RealWindowTest::layout() {
    if (!BeginStage()) {
        QSKIP("an earlier stage failed, so the trainer is in an unknown state");
    }
    const QImage shot = lastShot;
    const int w = screen.width;
    const int h = screen.height;

    // Header, 73 high, with the title near its middle and the cross at its right end.
    VERIFY_PIXEL(shot, QPoint(20, 36), paleGround, exact, "header");
    VERIFY_PIXEL(shot, QPoint(w / 2, 70), paleGround, exact, "header below the title");
    VERIFY_PIXEL(shot, QPoint(w - 80, 36), paleGround, exact, "header right of the title");
    int titleLeft = w;
    int titleRight = -1;
    for (int y = 8; y < 63; ++y) {
        for (int x = 0; x < screen.Cross().x() - 15; ++x) {
            if (Distance(shot.pixel(x, y), titleInk) <= jpeg) {
                titleLeft = std::min(titleLeft, x);
                titleRight = std::max(titleRight, x);
            }
        }
    }
    const int titleCentre = (titleLeft + titleRight) / 2;
    QVERIFY2(titleRight - titleLeft > 500 && titleRight - titleLeft < 668,
             qPrintable(QString("title ink from %1 to %2").arg(titleLeft).arg(titleRight)));
    QVERIFY2(std::abs(titleCentre - w * 548 / 1077) <= 20,
             qPrintable(QString("title centred at %1").arg(titleCentre)));
    QVERIFY2(CountNear(shot, QRect(screen.Cross() - QPoint(11, 11), QSize(22, 22)), crossGrey, jpeg) > 10,
             "no grey cross at the header's right end");

    // Status bar, 62 high, with its 1-pixel rule above; the results are empty, the clock is there.
    for (const int x : {10, w / 2, w - 10}) {
        VERIFY_PIXEL(shot, QPoint(x, screen.RuleY()), ruleColour, exact, "rule above the status bar");
        VERIFY_PIXEL(shot, QPoint(x, screen.RuleY() - 1), paleGround, exact, "ground above the rule");
        VERIFY_PIXEL(shot, QPoint(x, screen.StatusTop()), statusGround, exact, "status bar, top row");
        VERIFY_PIXEL(shot, QPoint(x, h - 1), statusGround, exact, "status bar, bottom row");
    }
    VERIFY_PIXEL(shot, QPoint(w - 20, h - 31), statusGround, exact, "status bar right of the clock");
    QCOMPARE(CountNear(shot, screen.RightCount(), statusInk, ink), 0);
    QCOMPARE(CountNear(shot, screen.WrongCount(), statusInk, ink), 0);
    QCOMPARE(CountNear(shot, screen.Mark(), statusInk, ink), 0);
    QVERIFY2(CountNear(shot, screen.Clock(), statusInk, ink) > 20, "no clock text");
    const QRect hourglass(w - 121 - 25, screen.StatusTop() + 11, 25, 40);
    QVERIFY2(hourglass.width() * hourglass.height() - CountNear(shot, hourglass, statusGround, jpeg) > 200,
             "no hourglass left of the clock");

    // The work region at 72, 140 with its pale strip, the first card in it, the bands above and below.
    CHECKED(CheckActiveCard(shot, screen.Card(0, 1)));
    VERIFY_PIXEL(shot, QPoint(71, 185), paleGround, exact, "ground left of the work region");
    VERIFY_PIXEL(shot, QPoint(781, 185), workGreen, exact, "work region right of the card");
    VERIFY_PIXEL(shot, QPoint(105, 400), paleGround, exact, "the work region's pale strip");
    VERIFY_PIXEL(shot, QPoint(106, 400), workGreen, exact, "the work region's green");
    VERIFY_PIXEL(shot, QPoint(400, h - 145), workGreen, exact, "work region, bottom row");
    VERIFY_PIXEL(shot, QPoint(400, 82), qRgb(0xEC, 0xFE, 0xCC), jpeg, "band above, top");
    VERIFY_PIXEL(shot, QPoint(400, 137), qRgb(0x9A, 0xDD, 0x69), jpeg, "band above, bottom");
    VERIFY_PIXEL(shot, QPoint(400, h - 115), qRgb(0xC2, 0xEE, 0x97), jpeg, "band below, middle");
    VERIFY_PIXEL(shot, QPoint(400, h - 88), qRgb(0xEC, 0xFF, 0xC8), jpeg, "band below, bottom");

    // Panel2 between the scroll buttons: x 782 up to 805, from y 139 to the work region's bottom.
    for (const int y : {139, 400, h - 145}) {
        VERIFY_PIXEL(shot, QPoint(782, y), frameGreen, exact, "Panel2, left column");
        VERIFY_PIXEL(shot, QPoint(804, y), frameGreen, exact, "Panel2, right column");
    }
    VERIFY_PIXEL(shot, QPoint(805, 400), paleGround, exact, "ground right of Panel2");
    VERIFY_NOT_PIXEL(shot, QPoint(793, 130), frameGreen, jpeg, "up button above Panel2");
    VERIFY_NOT_PIXEL(shot, QPoint(793, h - 136), frameGreen, jpeg, "down button below Panel2");

    // pnlRight, 193 wide at the right edge: its three buttons show their glyphs, nothing left of them.
    for (const int top : {16, 168, 320}) {
        const QRect button(screen.RightPanelLeft() + 25, 73 + top, 169, 129);
        const int glyph = button.width() * button.height() - CountNear(shot, button, paleGround, exact);
        QVERIFY2(glyph > button.width() * button.height() / 5,
                 qPrintable(QString("no glyph in the button at (%1, %2)").arg(button.x()).arg(button.y())));
    }
    const QRect leftOfButtons(screen.RightPanelLeft() + 2, 80, 20, screen.RuleY() - 90);
    QCOMPARE(CountNear(shot, leftOfButtons, paleGround, exact),
             leftOfButtons.width() * leftOfButtons.height());
    StagePassed();
}

void RealWindowTest::wholeTest() {
    if (!BeginStage()) {
        QSKIP("an earlier stage failed, so the trainer is in an unknown state");
    }
    const QImage start = Shot();
    QThread::msleep(1100);
    QImage later = Shot();
    QVERIFY2(start.copy(screen.Clock()) != later.copy(screen.Clock()),
             "the clock stands still during a test");

    CHECKED(AnswerUntilSeedKnown());
    qInfo("seed: the launch second %+d, told by %d badge(s)", static_cast<int>(seeds.front() - launchSecond),
          answered);
    const QByteArray screenshotPath = qgetenv("TRAINER_WRITE_SCREENSHOT");
    while (answered < testTotal) {
        const int card = answered;
        const bool wrong = card == 2 || card == 3 || card == 5;
        CHECKED(AnswerAsPlanned(wrong ? Verdict::Wrong : Verdict::Right));
        if (card == 4 && !screenshotPath.isEmpty() && screen.width == 1280 && screen.height == 1024) {
            // Five answered, mixed, the sixth active: the picture for the README.
            QVERIFY2(lastShot.save(QString::fromLocal8Bit(screenshotPath), "PNG"),
                     qPrintable("cannot write " + QString::fromLocal8Bit(screenshotPath)));
        }
        if (card + 1 < testTotal) {
            QCOMPARE(CountNear(lastShot, screen.Mark(), statusInk, ink), 0);
        }
    }
    QVERIFY2(CountNear(lastShot, screen.Mark(), statusInk, ink) > 20, "no mark after the last card");
    StagePassed();
}

void RealWindowTest::settingsDialog() {
    if (!BeginStage()) {
        QSKIP("an earlier stage failed, so the trainer is in an unknown state");
    }
    const QImage behind = Shot();
    CHECKED(Click(screen.SettingsButton()));
    const QPoint dialog = screen.Dialog();
    QImage shot;
    CHECKED(WaitFor(
        shot,
        [&](const QImage& s) {
            return Distance(PixelAt(s, dialog + QPoint(200, 75)), statusGround) <= exact;
        },
        "the settings dialog"));

    // Centred over the screen, 259 x 236, its corners cut round so that the window behind shows.
    for (const QPoint inside : {QPoint(200, 75), QPoint(160, 150), QPoint(230, 190), QPoint(130, 3),
                                QPoint(130, 232), QPoint(3, 118), QPoint(255, 118)}) {
        VERIFY_PIXEL(shot, dialog + inside, statusGround, exact, "dialog ground");
    }
    for (const QPoint outside :
         {QPoint(130, -3), QPoint(130, 238), QPoint(-3, 118), QPoint(261, 118), QPoint(0, 0), QPoint(2, 2),
          QPoint(258, 0), QPoint(0, 235), QPoint(258, 235)}) {
        VERIFY_PIXEL(shot, dialog + outside, PixelAt(behind, dialog + outside), exact,
                     "beside or in a rounded corner of the dialog, the window behind");
    }
    QVERIFY2(CountNear(shot, QRect(dialog + QPoint(24, 40), QSize(166, 19)), 0x000000, 80) > 30,
             "no label in the dialog");

    const auto setBox = [&](int top, const char* text) {
        CHECKED(Click(dialog + QPoint(56 + 32, top + 10)));
        CHECKED(Xdo({"key", "ctrl+a"}));
        Xdo({"type", "--delay", "15", text});
    };
    CHECKED(setBox(64, "4"));
    CHECKED(setBox(112, "2"));
    CHECKED(setBox(160, "20"));
    CHECKED(Click(dialog + QPoint(72 + 60, 200 + 11)));
    BeginTest(4, {2, 20});

    // Typed at once, with no click: the keys must reach the new test's first card.
    CHECKED(AnswerAsPlanned(Verdict::Right));
    VERIFY_NOT_PIXEL(lastShot, dialog + QPoint(200, 75), statusGround, exact, "the dialog has gone");
    CHECKED(AnswerAsPlanned(Verdict::Wrong));
    CHECKED(AnswerAsPlanned(Verdict::Right));
    CHECKED(AnswerAsPlanned(Verdict::Wrong));

    // The fourth answer ends the test: no fifth card, a mark, and a clock that stands still. Enter in
    // the last card changes nothing.
    const QImage ended = lastShot;
    const QPoint fifth = screen.Card(4, 4);
    VERIFY_PIXEL(ended, fifth + QPoint(600, 70), workGreen, exact, "no fifth card");
    VERIFY_PIXEL(ended, fifth + QPoint(350, 0), workGreen, exact, "no fifth card's frame");
    CHECKED(CheckSeparatorAbove(ended, fifth, false));
    QVERIFY2(CountNear(ended, screen.Mark(), statusInk, ink) > 20, "no mark after the fourth card");
    CHECKED(Xdo({"key", "Return"}));
    QThread::msleep(1300);
    const QImage still = Shot();
    QVERIFY2(ended.copy(screen.Clock()) == still.copy(screen.Clock()), "the clock runs on after the test");
    const QRect results(0, screen.StatusTop(), screen.width, 62);
    QVERIFY2(ended.copy(results) == still.copy(results), "Enter after the last card changed the status bar");
    VERIFY_PIXEL(still, fifth + QPoint(600, 70), workGreen, exact, "no fifth card after Enter");
    StagePassed();
}

void RealWindowTest::newTestMidway() {
    if (!BeginStage()) {
        QSKIP("an earlier stage failed, so the trainer is in an unknown state");
    }
    // The first card white again and no second card: what both tests before differ in.
    const auto newTestShown = [&](const QImage& s) {
        return Distance(PixelAt(s, screen.Card(0, 1) + QPoint(600, 70)), white) <= exact &&
               Distance(PixelAt(s, screen.Card(1, 1) + QPoint(600, 70)), workGreen) <= exact;
    };
    CHECKED(Click(screen.NewTaskButton()));
    BeginTest(4, {2, 20});
    QImage shot;
    CHECKED(WaitFor(shot, newTestShown, "a new test"));
    CHECKED(CheckNewTestAtTop(shot));
    CHECKED(AnswerAsPlanned(Verdict::Right));

    // In the middle of that test: the answered card and the active second one go.
    CHECKED(Click(screen.NewTaskButton()));
    BeginTest(4, {2, 20});
    CHECKED(WaitFor(shot, newTestShown, "the test started midway"));
    CHECKED(CheckNewTestAtTop(shot));
    CHECKED(AnswerAsPlanned(Verdict::Right));
    StagePassed();
}

void RealWindowTest::exitByCross() {
    if (!BeginStage()) {
        QSKIP("an earlier stage failed, so the trainer is in an unknown state");
    }
    QElapsedTimer clock;
    clock.start();
    CHECKED(Click(screen.Cross()));
    QVERIFY2(trainer.waitForFinished(3000), "the trainer is still running after a click on the cross");
    QVERIFY2(clock.elapsed() < 2000,
             qPrintable(QString("the trainer took %1 ms to end").arg(clock.elapsed())));
    qInfo("the trainer ended %lld ms after the click on the cross", static_cast<long long>(clock.elapsed()));
    QCOMPARE(trainer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(trainer.exitCode(), 0);
    StagePassed();
}

QTEST_GUILESS_MAIN(RealWindowTest)
#include "tst_realwindow.moc"
