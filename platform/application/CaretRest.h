#pragma once

// The caret's rest: after a while without a key or a click the caret stops blinking and shows
// steadily, as desktops do it (GNOME's cursor-blink-timeout), and blinks again at the next key or
// click. A caret blinking in a window no one works in repaints and flushes twice a second for no one.
// Only the layer and its tests include this header.

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class CaretRest : public QObject {
public:
    static constexpr int defaultTimeout = 10000; // ms: GNOME's, where the desktop says none

    // Watches the running application's input from now on; the desktop's timeout is read a little
    // after the start, so that the first window is not kept waiting for the X server's answer.
    CaretRest();
    ~CaretRest() override; // Qt's flash time is left as found

    // A timeout of one's own, which the desktop's then does not replace.
    void SetTimeout(int milliseconds);
    int Timeout() const { return timeout; }
    bool Resting() const { return resting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Expired();
    void Rest();
    void Wake();
    void ReadDesktopTimeout();

    QTimer timer;
    QTimer desktopRead;
    QElapsedTimer sinceInput;
    int timeout = defaultTimeout;
    bool timeoutGiven = false;
    bool resting = false;
    int flashTime = 0; // Qt's flash time before the rest
};

// The integer setting of the given name in an X settings property (_XSETTINGS_SETTINGS), or none
// where the setting is absent, not an integer or the property is cut short or malformed.
std::optional<qint32> XSettingsInteger(QByteArrayView property, QByteArrayView name);
