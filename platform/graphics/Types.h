#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

// The vocabulary the program's code is written in: colours, enums, sets of flags and event signatures.

// A set of flags of one kind: TFlagSet<TAnchorKind>{} is the empty set, akLeft | akBottom a set of
// two. Flags of another kind, or a bare number, do not convert to it.
template <typename Flag> class TFlagSet {
public:
    constexpr TFlagSet() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): one flag is a set
    constexpr TFlagSet(Flag flag)
        : bits(Bit(flag)) {}

    constexpr bool Contains(Flag flag) const { return (bits & Bit(flag)) != 0; }
    constexpr bool IsEmpty() const { return bits == 0; }

    constexpr TFlagSet& operator|=(TFlagSet other) {
        bits |= other.bits;
        return *this;
    }
    friend constexpr TFlagSet operator|(TFlagSet left, TFlagSet right) { return left |= right; }
    friend constexpr bool operator==(TFlagSet, TFlagSet) = default;

private:
    static constexpr unsigned Bit(Flag flag) { return 1u << static_cast<unsigned>(flag); }

    unsigned bits = 0;
};

// The kinds of flag that form sets, so that two flags of a kind combine into a set.
template <typename Flag> struct IsSetFlag : std::false_type {};

template <typename Flag>
requires IsSetFlag<Flag>::value constexpr TFlagSet<Flag> operator|(Flag left, Flag right) {
    return TFlagSet<Flag>(left) | right;
}

using Word = std::uint16_t;
using TColor = std::uint32_t; // 0xRRGGBB, written as #RRGGBB in the program's design

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = 0x000000;
inline constexpr TColor clWindow = 0xFFFFFF;
inline constexpr TColor clBtnFace = 0xF0F0F0;
inline constexpr TColor clBtnShadow = 0xA0A0A0;
inline constexpr TColor clBtnHighlight = 0xFFFFFF;
inline constexpr TColor cl3DDkShadow = 0x696969;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
template <> struct IsSetFlag<TAnchorKind> : std::true_type {};
using TAnchors = TFlagSet<TAnchorKind>;

enum TCursor { crDefault, crArrow, crHandPoint, crIBeam };

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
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

// Set before the control is first presented: assistive technology reads the role once. An alert is
// a form that tells one thing and waits for its button (a message box).
enum class TAccessibleRole { Default, StatusBar, Alert };
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
template <> struct IsSetFlag<TFontStyle> : std::true_type {};
using TFontStyles = TFlagSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset RUSSIAN_CHARSET = 204;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
template <> struct IsSetFlag<TShiftFlag> : std::true_type {};
using TShiftState = TFlagSet<TShiftFlag>;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// Virtual-key codes the program and its tests use.
inline constexpr Word VK_BACK = 8;
inline constexpr Word VK_TAB = 9;
inline constexpr Word VK_RETURN = 13;
inline constexpr Word VK_SHIFT = 16;
inline constexpr Word VK_CONTROL = 17;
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
