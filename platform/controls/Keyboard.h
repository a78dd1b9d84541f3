#pragma once

#include <QRect>

#include <functional>

class QObject;

// The on-screen keyboard as the input method reports it, for the controls that keep clear of it.

// Calls changed each time the keyboard comes, moves or goes, for as long as context lives.
void WatchKeyboard(const QObject* context, const std::function<void()>& changed);
// The keyboard's rectangle in the window's Qt pixels; empty while none is shown.
QRect ShownKeyboard();
