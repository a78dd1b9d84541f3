#pragma once

#include "platform/controls/Controls.h"

#include <memory>

class QTimer;

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);

    TBevelCut BevelOuter() const { return bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return bevelInner; }
    void SetBevelInner(TBevelCut value);
    int BevelWidth() const { return bevelWidth; }
    void SetBevelWidth(int value);

    void PaintWindow(QPainter& painter, const QRect& dirty) override;

private:
    TBevelCut bevelOuter = bvRaised;
    TBevelCut bevelInner = bvNone;
    int bevelWidth = 1;
};

// Shows its picture at the picture's own size from the top-left corner, cut off at its edges.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* Picture() { return &picture; }
    const TPicture* Picture() const { return &picture; }
    void SetPicture(const TPicture* value); // copies

    void Paint(QPainter& painter) override;

private:
    TPicture picture;
};

class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* owner);
    ~TShape() override;

    TPen* Pen() { return &pen; }
    void SetPen(const TPen* value); // copies
    TBrush* Brush() { return &brush; }
    void SetBrush(const TBrush* value); // copies
    TShapeType Shape() const { return shape; }
    void SetShape(TShapeType value);

    void Paint(QPainter& painter) override;

private:
    TPen pen;
    TBrush brush;
    TShapeType shape = stRectangle;
};

// Ticks as messages of the event loop. A change of Enabled or Interval, and every assignment of
// OnTimer, restarts the period; enabling a running timer changes nothing. No handler, no ticks.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    int Interval() const { return interval; }
    void SetInterval(int value);
    const TNotifyEvent& OnTimer() const { return onTimer; }
    void SetOnTimer(TNotifyEvent value);

    // Whether ticks are coming: enabled, with an interval and a handler.
    bool Running() const;
    // Delivers one tick now if the timer is running, as the event loop would; the seam that tests
    // advance time with.
    void Tick();

private:
    void UpdateTimer();

    std::unique_ptr<QTimer> timer;
    bool enabled = true;
    int interval = 1000;
    TNotifyEvent onTimer;
};
