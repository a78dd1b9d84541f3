#pragma once

#include "platform/Platform.h"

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

// Resets one box to its default text unless it holds a whole number within [lowest, highest].
void ClampEdit(TEdit* edit, int lowest, int highest, const String& defaultText);
