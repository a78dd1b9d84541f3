#pragma once

#include "platform/controls/Forms.h"
#include "platform/startup/ProgramIdentity.h"
#include "platform/text/SysUtils.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CaretRest;
class QApplication;
class QString;
class QTranslator;
struct LayerState;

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

    TForm* MainForm() const;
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
    // Stops the caret's blinking while no one works.
    CaretRest* Caret() const { return caretRest.get(); }

private:
    void FormCreated(TForm* form);
    void RunMessageBox(const String& text, const String& caption, int flags);

    std::vector<String> arguments;
    // Qt's application reads its arguments as long as it lives, and is given only the program's
    // path, copied: the caller's may go first (a second application in one process).
    std::string qtProgramName;
    int qtArgc = 1;
    std::array<char*, 2> qtArgv{};
    std::unique_ptr<QApplication> qtApplication;
    std::unique_ptr<QTranslator> qtTexts;
    std::unique_ptr<LayerState> layer;    // the layer's caches and lists, gone before Qt's application
    std::unique_ptr<CaretRest> caretRest; // made once Qt runs
    String title;
    bool terminated = false;
};

extern TApplication* Application;

// The i-th argument as received; 0 is the program's path; a missing one is the empty text.
String ParamStr(int index);
int ParamCount();

inline constexpr int IDOK = 1;
inline constexpr int MB_OK = 0;
// A box's icon, one of these added to its buttons.
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
