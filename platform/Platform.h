#pragma once

// Everything the program's code uses of the component layer.

#include "platform/application/Application.h"
#include "platform/controls/Buttons.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/ScrollBox.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Windows.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Types.h"
#include "platform/text/String.h"
#include "platform/text/SysUtils.h"
