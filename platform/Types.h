/*
 * Defines plain types and compile-time values that need no Qt header. Enums with an unsigned alias
 * beside them are bit flags to be combined with bitwise or; the others number their choices from
 * zero. Events are std::function objects that may be empty, and calling an empty one throws, so
 * test them first.
 */
#pragma once

#include <cstdint>
#include <functional>

// The vocabulary the program's code is written in: colours, enums and event signatures.

using Word = std::uint16_t;
using TColor = std::uint32_t; // 0xRRGGBB, written as #RRGGBB in the program's design

// Red takes the highest of the three bytes, the reverse of a Windows COLORREF: 0xFF0000 is pure
// red.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = 0x000000;
inline constexpr TColor clWindow = 0xFFFFFF;
inline constexpr TColor clBtnFace = 0xF0F0F0;
inline constexpr TColor clBtnShadow = 0xA0A0A0;
inline constexpr TColor clBtnHighlight = 0xFFFFFF;
inline constexpr TColor cl3DDkShadow = 0x696969;

// Cannot be copied, so derived objects are passed by pointer or reference. The virtual destructor
// permits deletion through a TObject* and lets a handler use dynamic_cast on Sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// One bit for each side: left and right together are 1 | 4 = 5.
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

enum TCursor { crDefault, crArrow, crHandPoint, crIBeam };

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
// TForm::PlaceBeforeShow centres for poScreenCenter, poDesktopCenter and poMainFormCenter; the
// other values leave the bounds as they are.
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// Unscoped like the rest, so these names share one scope with bsNone and bsSingle above; a new
// name must differ from them.
enum TBrushStyle { bsSolid, bsClear };

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset RUSSIAN_CHARSET = 204;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Keys and held mouse buttons share one set: Ctrl with the right button is 4 | 16 = 20.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;

using TModalResult = int;
// Means undecided: ShowModal starts from it, and Close replaces it with mrCancel.
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// Virtual-key codes the program and its tests use.
inline constexpr Word VK_BACK = 8;
inline constexpr Word VK_TAB = 9;
inline constexpr Word VK_RETURN = 13;
inline constexpr Word VK_SHIFT = 16;
inline constexpr Word VK_CONTROL = 17;
// The Alt key, under its Windows name.
inline constexpr Word VK_MENU = 18;
inline constexpr Word VK_ESCAPE = 27;
inline constexpr Word VK_SPACE = 32;
inline constexpr Word VK_END = 35;
inline constexpr Word VK_HOME = 36;
inline constexpr Word VK_LEFT = 37;
inline constexpr Word VK_UP = 38;
inline constexpr Word VK_RIGHT = 39;
inline constexpr Word VK_DOWN = 40;
inline constexpr Word VK_DELETE = 46;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
