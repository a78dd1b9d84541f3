#pragma once

#include "platform/controls/Controls.h"
#include "platform/startup/ProgramIdentity.h"
#include "platform/text/SysUtils.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QEventLoop;
class QScreen;
struct FormWindow;
class QString;
class QTranslator;
class QObject;
struct LayerState;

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
    friend class TApplication;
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
    void FollowScreen(QScreen* screen);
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

// The application object: owns the forms, runs the event loop, shows exceptions and messages.
class TApplication : public TComponent {
public:
    // Keeps the arguments exactly as received; Qt is given none of them to interpret. When no window
    // system can start, or the screen has fewer than 16 bits of colour, says so on standard error in
    // the program's language and in English and ends the process with exit code 1.
    TApplication(int argc, char** argv, const TProgramIdentity& identity = {});
    ~TApplication() override;

    void Initialize();
    template <class Form> void CreateForm(Form*& reference) {
        reference = new Form(this);
        FormCreated(reference);
    }
    // Shows the main form and runs the event loop until the main form closes.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated; }

    TForm* MainForm() const { return mainForm; }
    String Title() const { return title; }
    void SetTitle(const String& value) { title = value; }

    // The standard error box with the exception's message.
    void ShowException(const std::exception& error);
    // A message box; flags 0 is a single OK button without an icon. Returns the button pressed.
    int MessageBox(const String& text, const String& caption, int flags);

    // When set, exceptions go here instead of the error box (the application's own hook).
    std::function<void(TObject* Sender, const std::exception& error)> OnException;
    // When set, message boxes go here instead of the screen: the seam tests answer boxes through.
    std::function<int(const String& text, const String& caption, int flags)> OnMessageBox;

    const std::vector<String>& Arguments() const { return arguments; }

private:
    friend class TForm;
    friend LayerState* TheLayerState();
    void FormCreated(TForm* form);
    void RunMessageBox(int icon, const QString& caption, const QString& text);

    std::vector<String> arguments;
    // Qt's application reads its arguments as long as it lives, and is given only the program's
    // path, copied: the caller's may go first (a second application in one process).
    std::string qtProgramName;
    int qtArgc = 1;
    std::array<char*, 2> qtArgv{};
    std::unique_ptr<QApplication> qtApplication;
    std::unique_ptr<QTranslator> qtTexts;
    std::unique_ptr<LayerState> layer; // the layer's caches and lists, gone before Qt's application
    TForm* mainForm = nullptr;
    String title;
    bool terminated = false;
};

extern TApplication* Application;

// The i-th argument as received; 0 is the program's path; a missing one is the empty text.
String ParamStr(int index);
int ParamCount();

inline constexpr int IDOK = 1;
inline constexpr int MB_OK = 0;
