#pragma once

#include "platform/Platform.h"

#include <array>

// The three settings of a test, held only as the texts of the three boxes.
class TfrmSettings : public TForm {
public:
    explicit TfrmSettings(TComponent* owner);

    TEdit* iptTasksCount = nullptr;
    TEdit* iptMembersCount = nullptr;
    TEdit* iptRange = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;

    void FormCreate(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);
    // Resets every box that does not hold an accepted value to its default text.
    void ValidateData();

private:
    void CreateComponents();
};

extern TfrmSettings* frmSettings;

// One setting of a test, the one place its bounds and its default are stated: the dialog's boxes,
// its check, the main window's start of a test, the help box and the tests all read them from here.
struct SettingRule {
    TEdit* TfrmSettings::*box;
    int lowest; // accepted values, bounds included
    int highest;
    int fallback;           // the box's designed text, and what a text not accepted becomes
    const char* label;      // the caption above the box
    const char* spokenName; // the box's name for a screen reader
    const char* helpName;   // its word in the command line's help box

    constexpr bool Accepts(int value) const { return value >= lowest && value <= highest; }
};

// In the order of the command line, which is also the boxes' order from the top and their tab order.
inline constexpr std::array<SettingRule, 3> settingRules{{
    {&TfrmSettings::iptTasksCount, 1, 50, 10, "Количество примеров:", "Количество примеров",
     "Количество_зачад"}, // "зачад": the help box has always spelt it so
    {&TfrmSettings::iptMembersCount, 1, 5, 3, "Количество слагаемых:", "Количество слагаемых",
     "Количество_слагаемых"},
    {&TfrmSettings::iptRange, 5, 100, 15, "Диапазон :", "Диапазон", "Диапазон"},
}};
inline constexpr const SettingRule& tasksRule = settingRules[0];
inline constexpr const SettingRule& termsRule = settingRules[1];
inline constexpr const SettingRule& rangeRule = settingRules[2];

// The box of a setting in the one dialog.
TEdit* SettingBox(const SettingRule& rule);
// The text of the command line's help box: the settings' words in their order.
String CommandLineHelp();

// Resets one box to its default text unless it holds a whole number within [lowest, highest].
void ClampEdit(TEdit* edit, int lowest, int highest, const String& defaultText);
