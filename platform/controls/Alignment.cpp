/*
 * Lays out the children of a control whenever its client area has to be divided anew. A first pass
 * docks the aligned children, each taking its strip from what the earlier ones left. A second pass
 * places the unaligned ones by their anchors, starting from the bounds and parent size recorded
 * for them, so repeated resizing does not pile up rounding errors.
 */
#include "platform/controls/Controls.h"

#include <algorithm>

namespace {

// Rounds like the Windows MulDiv, which anchoring of centred controls is defined by.
int MulDiv(int number, int numerator, int denominator) {
    // Without an old extent there is no ratio, so the number comes back unchanged and a centred
    // control keeps its position.
    if (denominator == 0) {
        return number;
    }
    // Widened before multiplying, as the product of two ints may not fit an int. Halves round away
    // from zero: 7 * 1 / 2 gives 4, and -7 gives -4.
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

QRect TWinControl::AlignRect() const {
    return QRect(0, 0, ClientWidth(), ClientHeight());
}

void TWinControl::AlignControls() {
    // Placing a child can lead back here; the nested call is dropped and the running pass
    // finishes.
    if (aligning) {
        return;
    }
    aligning = true;
    const QRect area = AlignRect();
    int left = area.left();
    int top = area.top();
    int right = area.left() + area.width();
    int bottom = area.top() + area.height();
    // This order decides who gets the corners. In an area of 200 by 100, a top child 20 high spans
    // the full width, a left child 50 wide gets the 80 below it, and the client child gets 150 by
    // 80. Several client children overlap, as none of them uses up space.
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* control : controls) {
            if (control->align != kind || !control->visible) {
                continue;
            }
            const int w = control->Width();
            const int h = control->Height();
            QRect placed;
            switch (kind) {
            case alTop:
                placed = QRect(left, top, right - left, h);
                top += h;
                break;
            case alBottom:
                placed = QRect(left, bottom - h, right - left, h);
                bottom -= h;
                break;
            case alLeft:
                placed = QRect(left, top, w, bottom - top);
                left += w;
                break;
            case alRight:
                placed = QRect(right - w, top, w, bottom - top);
                right -= w;
                break;
            default:
                placed = QRect(left, top, right - left, bottom - top);
                break;
            }
            // Docked children may need more than there is: top and bottom ones of 20 in a height
            // of 30 leave -10 for the rest, which becomes 0.
            placed.setWidth(std::max(0, placed.width()));
            placed.setHeight(std::max(0, placed.height()));
            control->SetBoundsInternal(placed, false);
        }
    }
    const QSize client(ClientWidth(), ClientHeight());
    for (TControl* control : controls) {
        if (control->align != alNone || !control->anchorRulesValid) {
            continue;
        }
        const QRect& origin = control->anchorBounds;
        const QSize& was = control->anchorParentSize;
        const TAnchors anchors = control->anchors;
        const bool sizesItself = control->SizesItself();
        auto axis = [sizesItself](bool nearAnchor, bool farAnchor, int position, int size, int oldExtent,
                                  int newExtent, int& outPosition, int& outSize) {
            outPosition = position;
            outSize = size;
            // Take position 10, size 50 and a parent growing from 100 to 140. Both anchors stretch
            // the size to 90, unless the control sizes itself; the far one alone moves it to 50;
            // with neither, the centre goes from 35 to 49 and the position to 24. The near one
            // alone changes nothing.
            if (nearAnchor && farAnchor) {
                if (!sizesItself) {
                    outSize = std::max(0, size + newExtent - oldExtent);
                }
            } else if (farAnchor) {
                outPosition = position + newExtent - oldExtent;
            } else if (!nearAnchor) {
                outPosition = MulDiv(position + size / 2, newExtent, oldExtent) - size / 2;
            }
        };
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        axis(anchors.Contains(akLeft), anchors.Contains(akRight), origin.x(), origin.width(), was.width(),
             client.width(), x, w);
        axis(anchors.Contains(akTop), anchors.Contains(akBottom), origin.y(), origin.height(), was.height(),
             client.height(), y, h);
        control->SetBoundsInternal(QRect(x, y, w, h), false);
    }
    aligning = false;
}
