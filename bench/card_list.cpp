// The baseline for what an Enter costs over the wire: the least a Qt Widgets program does to append a
// card to a scroll area on Enter, on a frameless window over the whole screen. A card is a frame with
// an equation's label and an answer box; Enter marks the card with a verdict beside its box, adds the
// next card below, scrolls to it and gives its box the focus, as the trainer does.
//   card_list [cards]    at most this many cards (50 unless given)
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

class CardList : public QWidget {
    Q_OBJECT

public:
    explicit CardList(int cards)
        : total(cards) {
        auto* layout = new QVBoxLayout(this);
        area = new QScrollArea(this);
        sheet = new QWidget;
        sheet->setAutoFillBackground(true); // opaque, so that Qt blits a scroll instead of repainting it
        area->setWidget(sheet);
        layout->addWidget(area);
        AddCard();
    }

private:
    static constexpr int pitch = 130;

    void AddCard() {
        auto* card = new QFrame(sheet);
        card->setFrameShape(QFrame::StyledPanel);
        card->setAutoFillBackground(true);
        auto* row = new QHBoxLayout(card);
        row->addWidget(new QLabel(QStringLiteral("%1 - x - 7 = 2x + 4 - 3").arg(added + 5)));
        auto* answer = new QLineEdit;
        answer->setFixedWidth(50);
        row->addWidget(answer);
        auto* verdict = new QLabel;
        verdict->setMinimumWidth(150);
        row->addWidget(verdict);
        row->addStretch();
        card->setGeometry(20, 20 + pitch * added, 700, 90);
        ++added;
        sheet->resize(740, 20 + pitch * added);
        card->show();
        QObject::connect(answer, &QLineEdit::returnPressed, this, [this, answer, verdict] {
            if (answer->isReadOnly()) {
                return;
            }
            answer->setReadOnly(true);
            verdict->setText(answer->text() == QLatin1String("4") ? QStringLiteral("Верно")
                                                                  : QStringLiteral("x = 4"));
            if (added < total) {
                AddCard();
            }
        });
        answer->setFocus();
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }

    QScrollArea* area = nullptr;
    QWidget* sheet = nullptr;
    int total = 0;
    int added = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int cards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    CardList window(cards);
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    window.activateWindow();
    return QApplication::exec();
}

#include "card_list.moc"
