#include "platform/surfaces/MessageBox.h"

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Painting.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// Design pixels: the room inside the raised edge, the icon's size and place, the button's size.
constexpr int margin = 11;
constexpr int contentLeft = 20;
constexpr int iconSize = 32;
constexpr int iconGap = 19;
constexpr int buttonWidth = 80;
constexpr int buttonHeight = 23;
constexpr int buttonMargin = 16;

QStyle::StandardPixmap PictureOf(TMessageIcon kind) {
    switch (kind) {
    case TMessageIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case TMessageIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case TMessageIcon::Information:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxCritical;
    }
}

QImage IconImage(const QIcon& icon, qreal ratio) {
    QImage image = icon.pixmap(QSize(iconSize, iconSize), ratio).toImage();
    image.setDevicePixelRatio(1); // drawn onto the rectangle it is given
    return image;
}

// The caption is said in bold, as a title bar says it.
QFont CaptionFont(const TFont& font) {
    QFont bold = font.ToQFont();
    bold.setBold(true);
    return bold;
}

} // namespace

TMessageForm::TMessageForm(TComponent* owner, const String& text, const String& caption, TMessageIcon kind)
    : TForm(owner) {
    SetVisible(false);
    SetBorderStyle(bsNone);
    SetPosition(poMainFormCenter);
    SetAccessibleRole(TAccessibleRole::Alert); // named by its caption, read by its text
    SetCaption(caption);
    // In the desktop's own font, as a message box on the designed platform takes the system's.
    const QFont desktop = QApplication::font();
    Font()->SetName(String::FromQString(desktop.family()));
    Font()->SetHeight(
        -(desktop.pixelSize() > 0 ? desktop.pixelSize() : qRound(desktop.pointSizeF() * 96 / 72)));

    if (kind != TMessageIcon::None) {
        // The picture Qt's style gives a box of this kind.
        const QIcon picture = QApplication::style()->standardIcon(PictureOf(kind));
        icon = new TImage(this);
        icon->SetParent(this);
        icon->Picture()->SetImage(IconImage(picture, 1), IconImage(picture, 2));
    }
    textLabel = new TLabel(this);
    textLabel->SetParent(this);
    textLabel->SetTransparent(true);
    textLabel->SetCaption(text);
    okButton = new TButton(this);
    okButton->SetParent(this);
    // The program's own word, in Cyrillic letters, whatever Qt's translation says or lacks.
    okButton->SetCaption("ОК");
    okButton->SetCancel(true);
    okButton->OnClick = [this](TObject*) {
        Close();
    };
    LayOut(caption);
}

void TMessageForm::LayOut(const String& caption) {
    const QFontMetrics captionMetrics(CaptionFont(*Font()));
    const int contentTop = margin + captionMetrics.ascent() + captionMetrics.descent() + 12;
    int textLeft = 2 * margin;
    int contentBottom = contentTop;
    if (icon) {
        icon->SetBounds(contentLeft, contentTop, iconSize, iconSize);
        textLeft = contentLeft + iconSize + iconGap;
        contentBottom = contentTop + iconSize;
    }
    textLabel->SetLeft(textLeft);
    textLabel->SetTop(icon ? contentTop + 4 : contentTop);
    contentBottom = std::max(contentBottom, textLabel->Top() + textLabel->Height());
    const int width = std::max({margin + captionMetrics.horizontalAdvance(caption.ToQString()) + margin,
                                textLeft + textLabel->Width() + 2 * margin, buttonWidth + 2 * contentLeft});
    const int buttonTop = contentBottom + 14;
    SetClientWidth(width);
    SetClientHeight(buttonTop + buttonHeight + buttonMargin);
    okButton->SetBounds(width - buttonMargin - buttonWidth, buttonTop, buttonWidth, buttonHeight);
}

// A raised panel, its caption along the top in bold, as a title bar would say it.
void TMessageForm::PaintWindow(QPainter& painter, const QRect& dirty) {
    TForm::PaintWindow(painter, dirty);
    const QRect area(0, 0, Width(), Height());
    DrawEdge(painter, area, clBtnHighlight, cl3DDkShadow);
    DrawEdge(painter, area.adjusted(1, 1, -1, -1), clBtnHighlight, clBtnShadow);
    const QFont bold = CaptionFont(*Font());
    const QFontMetrics metrics(bold);
    painter.setFont(bold);
    painter.setPen(ToQColor(Font()->Color()));
    painter.drawText(QPoint(margin, margin + metrics.ascent()), Caption().ToQString());
}

void RunMessageForm(TComponent* owner, TForm* mainForm, const String& text, const String& caption,
                    TMessageIcon kind) {
    auto* box = new TMessageForm(owner, text, caption, kind);
    QWidget* host = mainForm ? mainForm->Widget() : nullptr;
    if (host && !host->isVisible()) {
        // Before the main form is on screen the box is a dialog window of it: no task of its own, kept
        // above it and centred on it. Once it is on screen, the box is drawn inside it.
        box->Widget()->setParent(host, Qt::Dialog | Qt::FramelessWindowHint);
    }
    box->ShowModal();
    delete box;
}
