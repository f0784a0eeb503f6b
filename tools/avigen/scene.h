// scene.h - the status window's clip: documents travelling from a folder to a server.
//   MakeStatusClip
#pragma once

#include "avi.h"

// 17 frames of 260x40 pixels, 100 ms each; palette index 0 is the background, which the
// transparent animation control replaces with the dialog's colour.
AviClip MakeStatusClip();
