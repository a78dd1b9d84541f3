#pragma once

// libjpeg reports a fatal error by calling error_exit, which must not return. The trap jumps back to
// the setjmp in the step that made the call: each step is a function holding only plain C state, so
// the jump skips no destructor. Shared by the layer's decoder and the art generator's encoder.

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them

#include <jpeglib.h>

struct JpegErrorTrap {
    jpeg_error_mgr manager; // first, so that libjpeg's pointer to it is a pointer to the trap
    std::jmp_buf jump;

    // The error manager for the codec's err field. A warning about corrupt data (a premature end among
    // them) jumps out as an error does; every text libjpeg would print is dropped.
    jpeg_error_mgr* Install();
};
