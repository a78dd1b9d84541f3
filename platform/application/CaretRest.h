#pragma once

// The caret's rest: after 10 s without a key or a click the caret stops blinking and shows steadily,
// as desktops do it (GNOME's cursor-blink-timeout has the same default), and blinks again at the next
// key or click. A caret blinking in a window no one works in repaints and flushes twice a second for
// no one. Only the layer and its tests include this header.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class CaretRest : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultTimeout = 10000; // ms

    // Watches the running application's input from now on.
    CaretRest();
    ~CaretRest() override; // Qt's flash time is left as found

    void SetTimeout(int milliseconds);
    int Timeout() const { return timeout; }
    bool Resting() const { return resting; }
    // The time seam: the given time passes at once, as if without input, and the rest comes if it
    // falls in it, as the timer would bring it; tests need not wait.
    void Pass(int milliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 Quiet() const { return sinceInput.elapsed() + passed; }
    void Expired();
    void Rest();
    void Wake();

    QTimer timer;
    QElapsedTimer sinceInput;
    qint64 passed = 0; // by Pass since the last input
    int timeout = defaultTimeout;
    bool resting = false;
    int flashTime = 0; // Qt's flash time before the rest
};
