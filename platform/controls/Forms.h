#pragma once

#include "platform/controls/Controls.h"
#include "platform/text/SysUtils.h"

#include <memory>

class QEventLoop;
class QScreen;
struct FormWindow;

// A top-level window. Without a border it is a frameless window; maximised, it is full screen on its
// screen and follows that screen. A form shown modally, or placed over the main form, is drawn
// inside the main form while that is on screen. OnShow runs before the window becomes visible.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    TFormBorderStyle BorderStyle() const { return borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TWindowState WindowState() const { return windowState; }
    void SetWindowState(TWindowState value);
    TPosition Position() const { return position; }
    void SetPosition(TPosition value);
    void SetClientWidth(int value) { SetWidth(value); }
    void SetClientHeight(int value) { SetHeight(value); }
    // The smallest client area a maximised form's anchors lay out without overlap. On a screen
    // smaller than that in either direction the layer shows the whole design scaled by
    // s = min(width / designed width, height / designed height): the form is laid out in design pixels
    // on a client area of the screen's size divided by s, and still fills the screen.
    void SetSmallestClient(int width, int height);

    void SetVisible(bool value) override;
    void Close();
    // Shows the form and runs a nested event loop until it closes; closing ends it with mrCancel
    // unless a modal result was set.
    TModalResult ShowModal();
    bool Modal() const { return modalLoop != nullptr; }
    TModalResult ModalResult() const { return modalResult; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;

protected:
    void CaptionChanged() override;
    void BoundsChanged(const QRect& old) override;
    void ScaleChanged() override;
    QRect WindowGeometry() const override;

private:
    friend class FormWidget;
    QWidget* MainFormWidget() const;
    bool InsideMainForm() const;
    Qt::WindowFlags WindowFlags(bool inside) const;
    void ApplyWindowFlags();
    void PlaceBeforeShow();
    void MoveInsideMainForm();
    void LeaveMainForm();
    void PlaceInsideMainForm();
    void ShowBoundsInsideMainForm();
    void WatchScreens();
    // The main form re-places the forms inside it as the on-screen keyboard comes, moves and goes.
    void WatchKeyboard();
    // The part of the main form's bounds that the on-screen keyboard leaves free, in the coordinates
    // of the bounds of the forms inside it; the form to fit there tells which part.
    QRect FreeOfKeyboard(QSize form) const;
    void FollowScreen(QScreen* screen);
    void KeepFullScreen();
    bool FitScreenToDesign(QScreen* screen); // true if the layer's scale changed
    void ApplyScaleEverywhere();
    // The client area in design pixels that covers these pixels of a screen at the scale.
    static QRect DesignArea(const QRect& pixels);
    // Maximised: the bounds that cover the screen's area at the scale, the window over the area.
    void TakeScreenArea(const QRect& area);

    TFormBorderStyle borderStyle = bsSizeable;
    TWindowState windowState = wsNormal;
    TPosition position = poDesigned;
    bool placed = false;
    int designedWidth = 0; // the client size before the form was maximised
    int designedHeight = 0;
    int smallestWidth = 0;
    int smallestHeight = 0;
    QRect screenArea; // the screen's pixels a maximised form covers
    TModalResult modalResult = mrNone;
    QEventLoop* modalLoop = nullptr;
    std::unique_ptr<FormWindow> window;
};
