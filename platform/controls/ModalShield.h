#pragma once

// The shield that keeps the main form's controls out of reach under a modal surface drawn inside
// it: a form shown modally over the main form, or a message box. Only the layer includes this header.

class QWidget;

// A shield over all of host, owned by it: it takes every press, release and wheel turn meant for
// host's controls and paints nothing.
QWidget* NewModalShield(QWidget* host);
