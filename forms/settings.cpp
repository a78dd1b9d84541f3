#include "forms/settings.h"

#include "forms/Unit1.h"
#include "sheet/Palette.h"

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
    OnCreate = [this](TObject* sender) {
        FormCreate(sender);
    };
}

void TfrmSettings::CreateComponents() {
    iptTasksCount = NewSettingBox(this, 64, "10", 0, "Количество примеров");
    iptMembersCount = NewSettingBox(this, 112, "3", 1, "Количество слагаемых");
    iptRange = NewSettingBox(this, 160, "15", 2, "Диапазон");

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

    Label1 = NewSettingLabel(this, 40, "Количество примеров:");
    Label2 = NewSettingLabel(this, 88, "Количество слагаемых:");
    Label3 = NewSettingLabel(this, 136, "Диапазон :");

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

    // Copied as they stand; ValidateData checks them before the first test.
    const String tasks = ParamStr(1);
    if (!tasks.IsEmpty() && tasks != String("/?")) {
        iptTasksCount->SetText(tasks);
    }
    if (!ParamStr(2).IsEmpty()) {
        iptMembersCount->SetText(ParamStr(2));
    }
    if (!ParamStr(3).IsEmpty()) {
        iptRange->SetText(ParamStr(3));
    }
}

void TfrmSettings::SpeedButton1Click(TObject*) {
    Close();
}

void TfrmSettings::SpeedButton2Click(TObject* sender) {
    ValidateData();
    frmMain->btnNewTaskClick(sender);
    Close();
}

void TfrmSettings::ValidateData() {
    ClampEdit(iptTasksCount, 1, 50, IntToStr(10));
    ClampEdit(iptMembersCount, 1, 5, IntToStr(3));
    ClampEdit(iptRange, 5, 100, IntToStr(15));
}

void ClampEdit(TEdit* edit, int lowest, int highest, const String& defaultText) {
    try {
        const int value = StrToInt(edit->Text());
        if (value < lowest || value > highest) {
            edit->SetText(defaultText);
        }
    } catch (const Exception&) {
        edit->SetText(defaultText);
    }
}
