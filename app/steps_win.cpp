// Steps of the load and unload sequences that the picture intake and the
// overlay own. The intake keeps no picture yet and the overlay has no work
// yet, so these steps pass.
#include "app/form1_win.h"

void ImageSetUp(Form1&) {}
void StartupPreview(Form1&) {}
void ImageRelease(Form1&) {}
void Check1Click(Form1&) {}
