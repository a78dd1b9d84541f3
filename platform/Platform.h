#pragma once

// Everything the program's code uses of the component layer.

#include "Buttons.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "String.h"
#include "SysUtils.h"
#include "Types.h"
#include "Windows.h"
