/*
 * Builds the trainer's main window in code and takes a test from its start to its mark. Showing
 * the window seeds the generator, has the settings dialog check its boxes and starts the first
 * test; the new-task button and the dialog's save button start later ones through the same
 * handler. That handler reads the settings from the dialog's boxes and sets currentTest,
 * testStarted and the tick timer together. The clock, the counts and the mark are then derived
 * from these. ShowCounts and CheckTest need a live currentTest; EnterPressed checks for one.
 */
#include "forms/Unit1.h"

#include "equation/Expression.h"
#include "forms/settings.h"
#include "sheet/Palette.h"
#include "sheet/Test.h"

#include <cstdint>

TfrmMain* frmMain = nullptr;
Test* currentTest = nullptr;

namespace {

// GetTickCount when the current test began.
std::uint32_t testStarted = 0;

TImage* NewPicture(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
                   const char* resource) {
    // No delete matches this new: as in the VCL, the owner frees the component, while the parent
    // is the control it is drawn in. The same holds for the other New... helpers.
    auto* image = new TImage(owner);
    image->SetParent(parent);
    image->SetBounds(left, top, width, height);
    image->Picture()->LoadFromResource(resource);
    return image;
}

// The close and command buttons are Flat, the two scroll arrows Raised.
enum class ButtonLook { Flat, Raised };

TSpeedButton* NewButton(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
                        const char* glyph, ButtonLook look) {
    auto* button = new TSpeedButton(owner);
    button->SetParent(parent);
    button->SetBounds(left, top, width, height);
    button->SetFlat(look == ButtonLook::Flat);
    button->SetCursor(crHandPoint);
    button->LoadGlyph(glyph);
    return button;
}

TPanel* NewPlainPanel(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
                      TColor colour, int tabOrder) {
    auto* panel = new TPanel(owner);
    panel->SetParent(parent);
    panel->SetBounds(left, top, width, height);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(colour);
    panel->SetTabOrder(tabOrder);
    return panel;
}

// The font is given whole, so that the label measures itself once and not for every setting.
void GiveLabelFont(TLabel* label, const String& name, int height, TFontStyles style, TColor colour) {
    TFont font;
    font.SetName(name);
    // By the Windows convention a negative height measures the characters themselves; the same
    // number without the sign would include the leading and give smaller text.
    font.SetHeight(height);
    font.SetStyle(style);
    font.SetColor(colour);
    font.SetCharset(RUSSIAN_CHARSET);
    label->SetFont(&font);
}

// Takes a position but no size, because the label measures itself from its font and caption.
TLabel* NewStatusLabel(TComponent* owner, TWinControl* parent, int left, int top, TAnchors anchors,
                       const String& caption) {
    auto* label = new TLabel(owner);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    GiveLabelFont(label, "Lucida Console", -19, TFontStyles{}, Palette::statusInk);
    label->SetCaption(caption);
    label->SetAnchors(anchors);
    return label;
}

// A bare "00:21" says nothing to a pupil who cannot see where it stands.
String ClockName(const String& caption) {
    return String("Время ") + caption;
}

String MarkCaption(int percent) {
    // Starts from the last rule's mark, so that a mark is set whatever the loop finds. The first
    // rule exceeded wins, which relies on markRules running from best to worst. A bound itself is
    // not enough: 91 gives 5, 90 gives 4, and 50 falls through to 2.
    int mark = markRules.back().mark;
    for (const MarkRule& rule : markRules) {
        if (percent > rule.above) {
            mark = rule.mark;
            break;
        }
    }
    return String("Оценка: ") + IntToStr(mark);
}

} // namespace

TfrmMain::TfrmMain(TComponent* owner)
    : TForm(owner) {
    SetName("frmMain");
    SetBorderStyle(bsNone);
    SetCaption("Решение линейных уравнений");
    // The client size is set before the controls are created, because their bounds and anchors are
    // laid out for 1077 by 759.
    SetClientWidth(1077);
    SetClientHeight(759);
    // Narrower than this, the command panel comes over the scroll column; lower, the exit button
    // reaches into the status bar. A smaller screen shows the design scaled down.
    SetSmallestClient(998, 585);
    SetColor(Palette::paleGround);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    Font()->SetColor(clWindowText);
    Font()->SetCharset(DEFAULT_CHARSET);
    CreateComponents();
    // Maximised only once the controls exist: anchors keep the distances of the designed layout,
    // so the controls have to be placed at the designed size first.
    SetWindowState(wsMaximized);
    // The first test starts when the window is shown and not here, as it reads the boxes of
    // frmSettings, which must exist by then.
    OnShow = [this](TObject* sender) {
        FormShow(sender);
    };
}

void TfrmMain::CreateComponents() {
    // In the designed creation order, which the form's list of components keeps; among siblings,
    // later ones lie above earlier ones.
    imgRightAnswer = NewPicture(this, this, 656, 576, 33, 33, ":/art/right-answer.jpg");
    imgRightAnswer->SetVisible(false);
    imgWrongAnswer = NewPicture(this, this, 704, 576, 33, 33, ":/art/wrong-answer.jpg");
    imgWrongAnswer->SetVisible(false);
    // The bands frame the work region: the top one ends at 80 + 60 = 140, where the region begins,
    // and this one begins at 614, a pixel above the region's end at 140 + 475 = 615. The bottom
    // anchor keeps it there when the region grows with the window.
    Image1 = NewPicture(this, this, 106, 614, 695, 60, ":/art/band-bottom.jpg");
    Image1->SetAnchors(akLeft | akBottom);
    Image2 = NewPicture(this, this, 106, 80, 695, 60, ":/art/band-top.jpg");
    imgRightTreangle = NewPicture(this, this, 864, 176, 25, 41, ":/art/marker-right.jpg");
    imgRightTreangle->SetVisible(false);
    imgLeftTreangle = NewPicture(this, this, 864, 224, 25, 41, ":/art/marker-left.jpg");
    imgLeftTreangle->SetVisible(false);

    // Must be created after the bands: it starts at 782, while the top band reaches to 106 + 695 =
    // 801, so the two overlap and the arrow has to lie above.
    btnUpArrow = NewButton(this, this, 782, 80, 23, 59, ":/art/arrow-up.bmp", ButtonLook::Raised);
    btnUpArrow->SetAccessibleName("Прокрутить вверх");
    // Press and release are handled separately instead of as a click, since scrolling lasts from
    // one to the other.
    btnUpArrow->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        btnUpArrowMouseDown(s, b, sh, x, y);
    };
    btnUpArrow->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        btnUpArrowMouseUp(s, b, sh, x, y);
    };
    // A screen reader's press has no duration: it scrolls by one card's pitch.
    btnUpArrow->OnAccessiblePress = [this](TObject*) {
        TControlScrollBar* bar = sbxWorkRegion->VertScrollBar();
        bar->SetPosition(bar->Position() - Test::pitch);
    };
    SpeedButton2 = NewButton(this, this, 782, 615, 23, 59, ":/art/arrow-down.bmp", ButtonLook::Raised);
    SpeedButton2->SetAnchors(akLeft | akBottom);
    SpeedButton2->SetAccessibleName("Прокрутить вниз");
    SpeedButton2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        SpeedButton2MouseDown(s, b, sh, x, y);
    };
    SpeedButton2->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        SpeedButton2MouseUp(s, b, sh, x, y);
    };
    SpeedButton2->OnAccessiblePress = [this](TObject*) {
        TControlScrollBar* bar = sbxWorkRegion->VertScrollBar();
        bar->SetPosition(bar->Position() + Test::pitch);
    };

    pnlHeader = NewPlainPanel(this, this, 0, 0, 1077, 73, Palette::paleGround, 0);
    pnlHeader->SetAlign(alTop);
    lblHeader = new TLabel(this);
    lblHeader->SetParent(pnlHeader);
    lblHeader->SetBounds(214, 8, 668, 55);
    GiveLabelFont(lblHeader, "Times New Roman", -48, fsBold, Palette::titleInk);
    lblHeader->SetCaption("Решение линейных уравнений");
    lblHeader->SetAnchors(TAnchors{}); // keeps its centre at the same fraction of the header's width
    SpeedButton1 = NewButton(this, pnlHeader, 1057, 0, 22, 22, ":/art/close.bmp", ButtonLook::Flat);
    SpeedButton1->SetAnchors(akTop);
    SpeedButton1->SetAccessibleName("Закрыть");
    SpeedButton1->OnClick = [this](TObject* sender) {
        SpeedButton1Click(sender);
    };

    // The panel's width is tied to the smallest client width: the scroll column ends at 782 + 23 =
    // 805, and 805 + 193 = 998. A wider panel needs a larger minimum.
    pnlRight = NewPlainPanel(this, this, 884, 73, 193, 623, Palette::paleGround, 1);
    pnlRight->SetAlign(alRight);
    btnNewTask = NewButton(this, pnlRight, 25, 16, 169, 129, ":/art/new-task.bmp", ButtonLook::Flat);
    btnNewTask->SetAnchors(akTop | akRight);
    btnNewTask->SetAccessibleName("Новая задача"); // the words drawn on the glyph
    btnNewTask->OnClick = [this](TObject* sender) {
        btnNewTaskClick(sender);
    };
    btnParameters = NewButton(this, pnlRight, 25, 168, 169, 129, ":/art/settings.bmp", ButtonLook::Flat);
    btnParameters->SetAnchors(akTop | akRight);
    btnParameters->SetAccessibleName("Настройка");
    btnParameters->OnClick = [this](TObject* sender) {
        btnParametersClick(sender);
    };
    // The lowest button fixes the smallest client height: it ends at 73 + 320 + 129 = 522, and the
    // rule of 1 pixel and the status bar of 62 below it make 585. Moving it down means raising
    // that minimum.
    btnExit = NewButton(this, pnlRight, 25, 320, 169, 129, ":/art/exit.bmp", ButtonLook::Flat);
    btnExit->SetAnchors(akTop | akRight);
    btnExit->SetAccessibleName("Выход");
    btnExit->OnClick = [this](TObject* sender) {
        btnExitClick(sender);
    };

    pnlBottom = NewPlainPanel(this, this, 0, 697, 1077, 62, Palette::statusGround, 2);
    pnlBottom->SetAlign(alBottom);
    pnlBottom->SetAccessibleRole(TAccessibleRole::StatusBar); // a screen reader's status-bar command reads it

    imgClock = NewPicture(this, pnlBottom, 931, 11, 25, 40, ":/art/hourglass.jpg");
    imgClock->SetAnchors(akTop | akRight);
    lblTimer = NewStatusLabel(this, pnlBottom, 971, 24, akRight, "00:00");
    // The spoken name is a copy made from the caption, so it has to be set again whenever the
    // caption changes, as tmrSecondTimer does.
    lblTimer->SetAccessibleName(ClockName(lblTimer->Caption()));
    // The numbers in these captions are only design texts; btnNewTaskClick empties them when the
    // first test starts.
    lblRightAnswers = NewStatusLabel(this, pnlBottom, 32, 24, akLeft, "Правильных ответов: 20");
    lblWrongAnswers = NewStatusLabel(this, pnlBottom, 328, 24, akLeft | akRight, "Ошибок: 20");
    lblMark = NewStatusLabel(this, pnlBottom, 592, 24, akLeft | akRight, "Оценка:");

    // Handed to each Test as the place for its cards. The top and bottom anchors let it grow with
    // the window's height, while its width stays at 729.
    sbxWorkRegion = new TScrollBox(this);
    sbxWorkRegion->SetParent(this);
    sbxWorkRegion->SetBounds(72, 140, 729, 475);
    sbxWorkRegion->SetAnchors(akLeft | akTop | akBottom);
    sbxWorkRegion->SetBorderStyle(bsNone);
    sbxWorkRegion->SetColor(Palette::workGreen);
    sbxWorkRegion->HorzScrollBar()->SetVisible(false);
    sbxWorkRegion->SetTabOrder(3);

    // Paints the region's first 34 pixels in the window's own colour, so that the green appears to
    // begin at 72 + 34 = 106, flush with the left edge of both bands.
    Shape1 = new TShape(this);
    Shape1->SetParent(sbxWorkRegion);
    Shape1->SetBounds(0, 0, 34, 475);
    Shape1->SetAlign(alLeft);
    Shape1->Pen()->SetColor(Palette::paleGround);
    Shape1->Brush()->SetColor(Palette::paleGround);

    Panel1 = NewPlainPanel(this, this, 0, 696, 1077, 1, Palette::statusRule, 4);
    Panel1->SetAlign(alBottom);
    // Fills the scroll column between the arrows, from 139 to 615. Created after the work region,
    // it lies above it and covers the region's right edge from 782 to 801, where a vertical scroll
    // bar stands.
    Panel2 = NewPlainPanel(this, this, 782, 139, 23, 476, Palette::frameGreen, 5);
    Panel2->SetAnchors(akLeft | akTop | akBottom);

    tmrSecond = new TTimer(this);
    tmrSecond->SetEnabled(false);
    tmrSecond->SetInterval(1000);
    tmrSecond->SetOnTimer([this](TObject* sender) { tmrSecondTimer(sender); });

    // Shared by both arrows, so it gets no handler here; each press installs the one for its
    // direction.
    tmrScrollbar = new TTimer(this);
    tmrScrollbar->SetEnabled(false);
    tmrScrollbar->SetInterval(scrollInterval);
}

void TfrmMain::SpeedButton1Click(TObject*) {
    Close();
}

void TfrmMain::btnExitClick(TObject*) {
    Close();
}

void TfrmMain::btnParametersClick(TObject*) {
    // A VCL form that is already visible cannot be shown modally, so it is hidden first.
    frmSettings->SetVisible(false);
    frmSettings->ShowModal();
}

void TfrmMain::btnNewTaskClick(TObject*) {
    // The boxes are checked and read before anything is discarded: text that is no number, or a
    // number outside its range, would otherwise fail half way and leave a destroyed test behind.
    frmSettings->ValidateData();
    // These conversions rely on the check just made, which left a number within its bounds in each
    // box.
    const int range = StrToInt(SettingBox(rangeRule)->Text());
    const int termsPerSide = StrToInt(SettingBox(termsRule)->Text());
    const int tasksTotal = StrToInt(SettingBox(tasksRule)->Text());

    // Deleting null does nothing, which covers the first test. The pointer is cleared before the
    // next test is built, so that an exception from its constructor leaves null, which
    // EnterPressed accepts, and not a dangling pointer.
    delete currentTest;
    currentTest = nullptr;
    // The last three arguments are all plain integers, so the compiler would not notice two of
    // them swapped.
    currentTest = new Test(sbxWorkRegion, 0, 0, tasksTotal, termsPerSide, range);

    // The ticks start again with the test, so that each comes as a whole second of it is reached.
    tmrSecond->SetEnabled(false);
    tmrSecond->SetEnabled(true);
    tmrSecond->SetTag(0);
    // Taken after the test is built, so the time spent drawing its equations does not count
    // against the pupil.
    testStarted = GetTickCount();
    lblRightAnswers->SetCaption("");
    lblWrongAnswers->SetCaption("");
    lblMark->SetCaption("");
}

void TfrmMain::tmrSecondTimer(TObject*) {
    // The tick only redraws: it comes late or not at all while the event loop stalls, the tick count
    // goes on. It may also come early, by up to a twentieth of its period (a coarse Qt timer), and
    // then still shows the second it was meant for.
    const auto early = static_cast<std::uint32_t>(tmrSecond->Interval() / 20);
    // The allowance is 1000 / 20 = 50 ms: a tick at 960 ms gives 1010 and shows second 1, not 0.
    // The unsigned subtraction stays right when the tick count wraps past 32 bits during a test.
    const std::uint32_t elapsed = GetTickCount() - testStarted + early;
    tmrSecond->SetTag(static_cast<int>(elapsed / 1000));
    lblTimer->SetCaption(FormatElapsed(tmrSecond->Tag()));
    lblTimer->SetAccessibleName(ClockName(lblTimer->Caption()));
}

void TfrmMain::ShowCounts() {
    lblWrongAnswers->SetCaption(String("Ошибок: ") + IntToStr(currentTest->GetWrongCount()));
    lblRightAnswers->SetCaption(String("Правильных ответов: ") + IntToStr(currentTest->GetRightCount()));
}

void TfrmMain::EnterPressed() {
    if (!currentTest) {
        return;
    }
    currentTest->AnswerCurrent();
    // Read after the answer, so that the counts include it.
    ShowCounts();
}

void TfrmMain::tmrScrollbarUpTimer(TObject*) {
    TControlScrollBar* bar = sbxWorkRegion->VertScrollBar();
    bar->SetPosition(bar->Position() - scrollStep);
}

void TfrmMain::tmrScrollbarDownTimer(TObject*) {
    TControlScrollBar* bar = sbxWorkRegion->VertScrollBar();
    bar->SetPosition(bar->Position() + scrollStep);
}

void TfrmMain::FormShow(TObject* sender) {
    // Must come before the first test, whose equations are drawn from this generator.
    SeedRandom();
    frmSettings->ValidateData();
    btnNewTaskClick(sender);
    if (ParamStr(1) == String("/?")) {
        Application->MessageBox(CommandLineHelp(), "Параметры командной строки", 0);
    }
}

void TfrmMain::CheckTest() {
    tmrSecond->SetEnabled(false);
    ShowCounts();
    const int right = currentTest->GetRightCount();
    const int answered = currentTest->GetWrongCount() + right;
    // The division drops the fraction, so 19 right of 21 is 90 per cent and gets a 4, not a 5.
    // With nothing answered the percentage is set to 0, which avoids dividing by zero and gives
    // the lowest mark.
    const int percent = answered > 0 ? right * 100 / answered : 0;
    lblMark->SetCaption(MarkCaption(percent));
}

// The first step comes one interval after the press, then 10 pixels every 40 ms, about 250 a
// second. The handler is replaced at each press, because the other arrow may have used the timer
// last.
void TfrmMain::btnUpArrowMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    tmrScrollbar->SetEnabled(true);
    tmrScrollbar->SetOnTimer([this](TObject* sender) { tmrScrollbarUpTimer(sender); });
}

void TfrmMain::SpeedButton2MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    tmrScrollbar->SetEnabled(true);
    tmrScrollbar->SetOnTimer([this](TObject* sender) { tmrScrollbarDownTimer(sender); });
}

void TfrmMain::SpeedButton2MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    tmrScrollbar->SetEnabled(false);
}

void TfrmMain::btnUpArrowMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    tmrScrollbar->SetEnabled(false);
}

String FormatElapsed(int seconds) {
    // 3725 seconds leave 125 after the whole hour and read "02:05"; 3600 reads "00:00" again.
    const int r = seconds % 3600;
    return Format("%02d:%02d", r / 60, r % 60);
}
