#ifndef VELTRINO_HAVE_XCB

#include "overlay/x11_input_shape.h"

// Windows passes the clicks of a transparent-for-input window through by itself; there is no
// frame of another program around it.
void keep_frame_click_through(QWindow*)
{
}

#endif
