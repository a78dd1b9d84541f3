#pragma once

// Shared by the tests that run the built trainer on a real display server: pixel probes of
// screenshots (from Pixels.h), where the layout puts things on a screen of a given size, the looks of
// a card, and starting a server that picks its own display number.

#include "tests/Pixels.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdlib>

// Ends the calling test function when a helper it called has failed.
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed()) {                                                                    \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

#define VERIFY_PIXEL(shot, at, colour, tolerance, what)                                                      \
    QVERIFY2(realwindow::Distance(realwindow::PixelAt(shot, at), colour) <= (tolerance),                     \
             qPrintable(QString("%1 at (%2, %3): %4, expected %5")                                           \
                            .arg(what)                                                                       \
                            .arg((at).x())                                                                   \
                            .arg((at).y())                                                                   \
                            .arg(realwindow::Hex(realwindow::PixelAt(shot, at)), realwindow::Hex(colour))))

#define VERIFY_NOT_PIXEL(shot, at, colour, tolerance, what)                                                  \
    QVERIFY2(realwindow::Distance(realwindow::PixelAt(shot, at), colour) > (tolerance),                      \
             qPrintable(QString("%1 at (%2, %3): %4, expected anything but %5")                              \
                            .arg(what)                                                                       \
                            .arg((at).x())                                                                   \
                            .arg((at).y())                                                                   \
                            .arg(realwindow::Hex(realwindow::PixelAt(shot, at)), realwindow::Hex(colour))))

namespace realwindow {

constexpr QRgb workGreen = 0x99DD66;
constexpr QRgb paleGround = 0xEEFFCC;
constexpr QRgb frameGreen = 0x669944;
constexpr QRgb white = 0xFFFFFF;
constexpr QRgb answeredInk = 0x587942;
constexpr QRgb rightInk = 0x008000;
constexpr QRgb wrongInk = 0xD03333;
constexpr QRgb statusGround = 0xDDDD80;
constexpr QRgb statusInk = 0x909020;
constexpr QRgb ruleColour = 0xCCCCA0;
constexpr QRgb titleInk = 0xCCCC70;
constexpr QRgb markerYellow = 0xF0F054;
constexpr QRgb crossGrey = 0xA0A0A0;

// Flat areas are exact on a 24-bit screen; JPEG pictures and anti-aliased text need room.
constexpr int exact = 2;
constexpr int jpeg = 20;
constexpr int ink = 40; // the core of a glyph's stroke, not its blended rim

using pixels::CountNear;
using pixels::Distance;
using pixels::Hex;
using pixels::PixelAt;

enum class Verdict { None, Right, Wrong, Unclear };

inline const char* Name(Verdict verdict) {
    switch (verdict) {
    case Verdict::None:
        return "no badge";
    case Verdict::Right:
        return "right";
    case Verdict::Wrong:
        return "wrong";
    case Verdict::Unclear:
        return "both inks";
    }
    return "?";
}

// The caption of a badge: "Верно" in green or "x = root" in red, right of the mark picture.
inline Verdict ReadBadge(const QImage& shot, QPoint badge) {
    const QRect caption(badge + QPoint(34, 4), QSize(114, 28));
    const int green = CountNear(shot, caption, rightInk, ink);
    const int red = CountNear(shot, caption, wrongInk, ink);
    if (green < 8 && red < 8) {
        return Verdict::None;
    }
    if (green >= 8 && red == 0) {
        return Verdict::Right;
    }
    if (red >= 8 && green == 0) {
        return Verdict::Wrong;
    }
    return Verdict::Unclear;
}

// The main window covers the screen: the work region keeps its left, top and width and ends 144
// pixels above the bottom, the status bar and its rule sit at the bottom, pnlRight at the right.
struct Screen {
    int width = 1280;
    int height = 1024;

    static constexpr int workLeft = 72;
    static constexpr int workTop = 140;
    int WorkHeight() const { return height - 144 - workTop; }
    int StatusTop() const { return height - 62; }
    int RuleY() const { return height - 63; }
    int LabelTop() const { return StatusTop() + 24; }
    int RightPanelLeft() const { return width - 193; }
    QPoint ButtonCentre(int topInPanel) const { return {RightPanelLeft() + 25 + 84, 73 + topInPanel + 64}; }
    QPoint NewTaskButton() const { return ButtonCentre(16); }
    QPoint SettingsButton() const { return ButtonCentre(168); }
    // The cross keeps its centre at the fraction 1068 / 1077 of the header's width.
    QPoint Cross() const { return {(width * 1068 + 538) / 1077, 11}; }
    QRect Clock() const { return {width - 51 - 55 - 2, LabelTop() - 2, 59, 23}; }
    QRect RightCount() const { return {32, LabelTop(), 242, 19}; }
    QRect WrongCount() const { return {328, LabelTop(), 110, 19}; }
    // Short of the hourglass, which a screen narrower than the design (unscaled) brings near.
    QRect Mark() const { return {592, LabelTop(), std::min(110, width - 121 - 25 - 4 - 592), 19}; }
    QPoint Dialog() const { return {(width - 259) / 2, (height - 236) / 2}; }

    // The work region is scrolled to its end after every new card.
    int Scroll(int cardsShown) const { return std::max(0, 130 * (cardsShown - 1) + 90 - WorkHeight()); }
    QPoint Card(int index, int cardsShown) const {
        return {workLeft, workTop + 130 * index - Scroll(cardsShown)};
    }
};

// The inside of a card's answer box, within its bevel and margins.
inline QRect AnswerBox(QPoint card) {
    return {card + QPoint(147, 63), QSize(44, 16)};
}

inline void CheckActiveCard(const QImage& shot, QPoint card) {
    VERIFY_PIXEL(shot, card + QPoint(600, 70), white, exact, "active card's ground");
    VERIFY_PIXEL(shot, card + QPoint(250, 50), white, exact, "active card's ground");
    VERIFY_PIXEL(shot, card + QPoint(350, 0), frameGreen, exact, "active card's frame, top");
    VERIFY_PIXEL(shot, card + QPoint(350, 89), frameGreen, exact, "active card's frame, bottom");
    VERIFY_PIXEL(shot, card + QPoint(0, 45), frameGreen, exact, "active card's frame, left");
    VERIFY_PIXEL(shot, card + QPoint(708, 45), frameGreen, exact, "active card's frame, right");
    VERIFY_PIXEL(shot, card + QPoint(4, 45), markerYellow, jpeg, "left marker");
    VERIFY_PIXEL(shot, card + QPoint(705, 45), markerYellow, jpeg, "right marker");
    QCOMPARE(ReadBadge(shot, card + QPoint(300, 50)), Verdict::None);
}

inline void CheckAnsweredCard(const QImage& shot, QPoint card) {
    VERIFY_PIXEL(shot, card + QPoint(600, 70), workGreen, exact, "answered card's ground");
    VERIFY_PIXEL(shot, card + QPoint(350, 0), workGreen, exact, "answered card without frame");
    VERIFY_PIXEL(shot, card + QPoint(4, 45), paleGround, exact, "answered card's strip, no marker");
    VERIFY_PIXEL(shot, card + QPoint(705, 45), workGreen, exact, "answered card without right marker");
    VERIFY_PIXEL(shot, card + QPoint(300 + 140, 50 + 3), workGreen, exact, "badge ground");
}

// The dotted line in the middle of the gap above a card, from 78 to 665 pixels right of its left edge.
inline void CheckSeparatorAbove(const QImage& shot, QPoint card, bool wanted) {
    const int dots = CountNear(shot, QRect(card + QPoint(78, -20), QSize(587, 1)), answeredInk, exact);
    if (wanted) {
        QVERIFY2(
            dots > 200,
            qPrintable(QString("separator above (%1, %2): %3 dots").arg(card.x()).arg(card.y()).arg(dots)));
    } else {
        QVERIFY2(dots == 0, qPrintable(QString("a separator above (%1, %2)").arg(card.x()).arg(card.y())));
    }
}

// Reads the display number an X server started with "-displayfd 1" writes on its standard output
// once it accepts connections: the server takes the first free number itself, so parallel runs
// cannot collide on one.
inline void ReadDisplayNumber(QProcess& server, QString& display, int timeoutMs = 20000) {
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && clock.elapsed() < timeoutMs && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    bool isNumber = false;
    number.trimmed().toInt(&isNumber);
    QVERIFY2(isNumber, qPrintable(server.program() + " reported no display number"));
    display = ":" + QString::fromLatin1(number.trimmed());
}

inline void StartDisplayServer(QProcess& server, const QString& program, const QStringList& arguments,
                               QString& display) {
    server.setProgram(program);
    server.setArguments(arguments);
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start();
    QVERIFY2(server.waitForStarted(5000), qPrintable(program + " did not start"));
    ReadDisplayNumber(server, display);
}

// The whole screen of the display, as ImageMagick's import sees it; null if it cannot be taken. The
// test target defines IMPORT_PROGRAM.
inline QImage Grab(const QString& display) {
    QProcess grab;
    grab.start(IMPORT_PROGRAM, {"-window", "root", "-display", display, "-depth", "8", "ppm:-"});
    if (!grab.waitForFinished(10000)) {
        grab.kill();
        grab.waitForFinished(1000);
        return {};
    }
    return QImage::fromData(grab.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
}

} // namespace realwindow
