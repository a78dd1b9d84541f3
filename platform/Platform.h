#pragma once

// Everything the program's code uses of the component layer.

#include "platform/components/Buttons.h"
#include "platform/components/Controls.h"
#include "platform/components/ExtCtrls.h"
#include "platform/components/Forms.h"
#include "platform/components/Graphics.h"
#include "platform/components/ScrollBox.h"
#include "platform/components/StdCtrls.h"
#include "platform/components/Types.h"
#include "platform/components/Windows.h"
#include "platform/text/String.h"
#include "platform/text/SysUtils.h"
