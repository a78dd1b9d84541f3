#pragma once

#include "platform/controls/Controls.h"

// A button without a window. Its glyph holds NumGlyphs images side by side (up, disabled, pressed);
// the colour of the glyph's lower-left pixel is drawn transparent. Flat buttons show a frame only
// while the pointer is over them.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);

    TPicture* Glyph() { return &glyph; }
    // Copies; a glyph of square images side by side sets NumGlyphs to their count.
    void SetGlyph(const TPicture* value);
    // Loads the glyph from the program's resources; counts its images as SetGlyph does.
    void LoadGlyph(const String& resourcePath);
    int NumGlyphs() const { return numGlyphs; }
    void SetNumGlyphs(int value);
    bool Flat() const { return flat; }
    void SetFlat(bool value);
    int Spacing() const { return spacing; }
    void SetSpacing(int value);
    bool Pressed() const { return down; }

    void Paint(QPainter& painter) override;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;

protected:
    void CaptionChanged() override { Invalidate(); }

private:
    void PrepareGlyph();

    TPicture glyph;
    QImage transparentGlyph;
    QImage transparentGlyph2x;
    bool glyph2xPrepared = false;
    int numGlyphs = 1;
    bool flat = false;
    int spacing = 4;
    bool down = false;          // the left button went down on it and is still held
    bool pointerInside = false; // while down: whether the pointer is over it
};
