/*
 * Builds the settings dialog from the table settingRules and keeps the test's settings as the
 * texts of its boxes, with no other copy. The boxes start with the defaults, FormCreate overwrites
 * them from the command line, and the user may edit them. As none of these steps checks the text,
 * ValidateData has to run before a box is converted to a number. Saving validates, starts a new
 * test through the main window and closes the dialog.
 */
#include "forms/settings.h"

#include "forms/Unit1.h"
#include "sheet/Palette.h"

#include <iterator>

// The main window uses this without a null check as soon as it is shown, so it must be set by
// then.
TfrmSettings* frmSettings = nullptr;

namespace {

// The box is named after the label above it, for screen readers.
TEdit* NewSettingBox(TfrmSettings* form, int top, const String& text, int tabOrder, const String& name) {
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(56, top, 65, 21);
    edit->SetText(text);
    edit->SetTabOrder(tabOrder);
    edit->SetAccessibleName(name);
    edit->SetPreferNumbers(true);
    return edit;
}

TLabel* NewSettingLabel(TfrmSettings* form, int top, const String& caption) {
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetLeft(24);
    label->SetTop(top);
    // Given whole, so that the label measures itself once.
    TFont font;
    font.SetName("Times New Roman");
    font.SetHeight(-16);
    font.SetStyle(fsBold);
    font.SetColor(clWindowText);
    font.SetCharset(RUSSIAN_CHARSET);
    label->SetFont(&font);
    label->SetCaption(caption);
    return label;
}

} // namespace

TfrmSettings::TfrmSettings(TComponent* owner)
    : TForm(owner) {
    SetName("frmSettings");
    SetVisible(false);
    SetBorderStyle(bsNone);
    SetCaption("frmSettings");
    SetAccessibleName("Настройка"); // the caption is never shown; a screen reader names the dialog
    SetClientWidth(259);
    SetClientHeight(236);
    SetColor(Palette::statusGround);
    SetPosition(poMainFormCenter);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    Font()->SetColor(clWindowText);
    Font()->SetCharset(DEFAULT_CHARSET);
    CreateComponents();
    // FormCreate writes into the boxes, so they have to exist before it can run.
    OnCreate = [this](TObject* sender) {
        FormCreate(sender);
    };
}

void TfrmSettings::CreateComponents() {
    // The boxes and the labels above them stand 48 pixels apart.
    for (std::size_t i = 0; i < settingRules.size(); ++i) {
        const SettingRule& rule = settingRules[i];
        const int row = static_cast<int>(i);
        // rule.box is a pointer to member, so this fills the field the rule names. The tops are
        // 64, 112 and 160; a fourth row would start at 208 and run into the save button at 200.
        this->*rule.box = NewSettingBox(this, 64 + 48 * row, IntToStr(rule.fallback), row, rule.spokenName);
    }

    SpeedButton1 = new TSpeedButton(this);
    SpeedButton1->SetParent(this);
    SpeedButton1->SetBounds(224, 16, 23, 22);
    SpeedButton1->SetFlat(true);
    SpeedButton1->SetCursor(crHandPoint);
    SpeedButton1->LoadGlyph(":/art/close.bmp");
    SpeedButton1->SetAccessibleName("Закрыть");
    SpeedButton1->OnClick = [this](TObject* sender) {
        SpeedButton1Click(sender);
    };

    // Listed in the order of settingRules, as the index alone pairs a label with its box. Each
    // label stands 24 pixels above its box.
    TLabel** labels[] = {&Label1, &Label2, &Label3};
    static_assert(std::size(labels) == settingRules.size());
    for (std::size_t i = 0; i < settingRules.size(); ++i) {
        *labels[i] = NewSettingLabel(this, 40 + 48 * static_cast<int>(i), settingRules[i].label);
    }

    SpeedButton2 = new TSpeedButton(this);
    SpeedButton2->SetParent(this);
    SpeedButton2->SetBounds(72, 200, 121, 22);
    SpeedButton2->SetCaption("Сохранить");
    SpeedButton2->SetFlat(true);
    SpeedButton2->SetCursor(crHandPoint);
    SpeedButton2->SetSpacing(4);
    SpeedButton2->LoadGlyph(":/art/save.bmp");
    SpeedButton2->OnClick = [this](TObject* sender) {
        SpeedButton2Click(sender);
    };
}

void TfrmSettings::FormCreate(TObject*) {
    // With no border the window's size is its client size.
    SetWindowRgn(Widget(), CreateRoundRectRgn(0, 0, Width(), Height(), 64, 64), false);

    // Copied as they stand; ValidateData checks them before the first test. "/?" asks for the help
    // box only in the first place.
    for (std::size_t i = 0; i < settingRules.size(); ++i) {
        // Parameter 0 is the program itself, hence the + 1. An empty argument keeps the default:
        // "20 4" sets 20 examples and 4 terms and leaves the range at 15.
        const String argument = ParamStr(static_cast<int>(i) + 1);
        if (!argument.IsEmpty() && !(i == 0 && argument == String("/?"))) {
            (this->*settingRules[i].box)->SetText(argument);
        }
    }
}

void TfrmSettings::SpeedButton1Click(TObject*) {
    Close();
}

void TfrmSettings::SpeedButton2Click(TObject* sender) {
    ValidateData();
    // Starts a new test even if no setting was changed, so saving discards the current one.
    frmMain->btnNewTaskClick(sender);
    Close();
}

void TfrmSettings::ValidateData() {
    // Each box is judged by itself, so one bad text does not reset the others. Running this
    // repeatedly is harmless, because every fallback lies within its own bounds.
    for (const SettingRule& rule : settingRules) {
        ClampEdit(this->*rule.box, rule.lowest, rule.highest, IntToStr(rule.fallback));
    }
}

TEdit* SettingBox(const SettingRule& rule) {
    return frmSettings->*rule.box;
}

String CommandLineHelp() {
    String text;
    for (const SettingRule& rule : settingRules) {
        if (!text.IsEmpty()) {
            text += " ";
        }
        text += rule.helpName;
    }
    return text;
}

void ClampEdit(TEdit* edit, int lowest, int highest, const String& defaultText) {
    try {
        const int value = StrToInt(edit->Text());
        // A value out of bounds goes to the default, not to the nearest bound: 51 examples become
        // 10, not 50. Text that is no number ends in the handler below with the same result.
        if (value < lowest || value > highest) {
            edit->SetText(defaultText);
        }
    } catch (const Exception&) {
        edit->SetText(defaultText);
    }
}
