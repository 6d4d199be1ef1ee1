// Steps of the load and unload sequences and the command that the picture
// intake owns. The intake keeps no picture yet, so these steps pass.
#include "app/form1_win.h"

void ImageSetUp(Form1&) {}
void StartupPreview(Form1&) {}
void ImageRelease(Form1&) {}
void Command1Click(Form1&) {}
