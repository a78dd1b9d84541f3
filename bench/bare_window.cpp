// The baselines for start-up, memory and idle CPU: the least a Qt Widgets program does to put a
// frameless window on the whole screen.
//   bare_window          the window alone
//   bare_window label    with one label holding a short Cyrillic text in the default font
//   bare_window idle     with a focused line edit whose caret blinks, and a label rewritten every
//                        second, as a clock would be
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const bool label = argc > 1 && std::strcmp(argv[1], "label") == 0;
    const bool idle = argc > 1 && std::strcmp(argv[1], "idle") == 0;
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    if (label || idle) {
        auto* text = new QLabel(QStringLiteral("Решение линейных уравнений"), &window);
        text->move(20, 20);
        text->resize(text->sizeHint().width() + 40, text->sizeHint().height());
        if (idle) {
            auto* edit = new QLineEdit(&window);
            edit->move(20, 60);
            edit->setFocus();
            auto* timer = new QTimer(&window);
            int seconds = 0;
            QObject::connect(timer, &QTimer::timeout, text, [text, &seconds] {
                ++seconds;
                text->setText(QStringLiteral("%1:%2")
                                  .arg(seconds / 60, 2, 10, QChar(u'0'))
                                  .arg(seconds % 60, 2, 10, QChar(u'0')));
            });
            timer->start(1000);
        }
    }
    window.show();
    window.activateWindow();
    return QApplication::exec();
}
